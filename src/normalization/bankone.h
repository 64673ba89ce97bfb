#pragma once

namespace hv {

// Bank 1 of a train measured as the system and its other banks: what those banks leave of the
// system's permeate flow, and of its salt (conductivity by flow). Bank 3 counts with three banks.
struct BankOne {
    double flow = 0;
    double salt = 0;
    // The conductivity: the salt by the flow. DbError 11 without a flow, 6 for 0 / 0.
    double uS() const;
};
BankOne BankOneOfSystem(int numBanks, double flow, double uS, double flow2, double uS2, double flow3 = 0,
                        double uS3 = 0);

} // namespace hv
