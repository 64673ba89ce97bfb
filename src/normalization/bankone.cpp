/*
 * Derives bank 1 from the system totals by subtraction: 100 at 20 uS less bank 2's 40 at 30 gives
 * flow 60, salt 800, and 13.33 uS.
 */
#include "normalization/bankone.h"

#include "normalization/calcerror.h"

namespace hv {

double BankOne::uS() const {
    return calcerr::div(salt, flow);
}

BankOne BankOneOfSystem(int numBanks, double flow, double uS, double flow2, double uS2, double flow3,
                        double uS3) {
    BankOne one{flow - flow2, uS * flow - uS2 * flow2};
    if (numBanks >= 3) {
        one.flow -= flow3;
        one.salt -= uS3 * flow3;
    }
    return one;
}

} // namespace hv
