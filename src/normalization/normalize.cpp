/*
 * Normalizes a membrane train's operating readings against the project's reference conditions, and
 * converts reading dates and elapsed hours to numbers. The column tables map database columns onto
 * DataWorking fields: what is read, what is written back, and the specific-flux columns an older
 * database may lack. PrepareReference computes the reference side from the project record into a
 * ReferenceSide, keeping any CalcError instead of throwing it. The four-argument NormalizeReading
 * needs that prepared side: it copies parts of it into the record, rethrows its failure, and then
 * derives net driving pressures and normalized flow, salt passage, pressure drop and specific flux
 * for the system and up to three banks. The three-argument overload prepares the reference and
 * normalizes in one call.
 */
#include "normalization/normalize.h"

#include <tuple>

#include "core/datatables.h"
#include "core/units.h"
#include "normalization/calcerror.h"
#include "normalization/formulas.h"
#include "normalization/intake.h"
#include "platform/vectorstate.h"

namespace hv {

using W = DataWorking;

// Each entry gives a column name, how it is read, and the DataWorking member it fills. EventID and
// Note1 are read but have no member. Entries of kind Result are the values the normalization
// writes.
constexpr ReadColumn readColumns[] = {
    {"ElapsedTimeHrs", ReadKind::Number, &W::ElapsedTimeHrs},
    {"Temperature", ReadKind::Number, &W::Temperature},
    {"FeeduS", ReadKind::Number, &W::FeeduS},
    {"PermuS", ReadKind::Number, &W::PermuS},
    {"ConcuS", ReadKind::Number, &W::ConcuS},
    {"FeedFlow", ReadKind::Number, &W::FeedFlow},
    {"ConcFlow", ReadKind::Number, &W::ConcFlow},
    {"PermFlow", ReadKind::Number, &W::PermFlow},
    {"FeedPressure", ReadKind::Number, &W::FeedPressure},
    {"ConcPressure", ReadKind::Number, &W::ConcPressure},
    {"ConcPressure_1", ReadKind::Number, &W::ConcPressure_1},
    {"PermBackPress", ReadKind::Number, &W::PermBackPress},
    {"PermuS_1", ReadKind::Number, &W::PermuS_1},
    {"PermuS_2", ReadKind::Number, &W::PermuS_2},
    {"PermFlow_1", ReadKind::Number, &W::PermFlow_1},
    {"PermFlow_2", ReadKind::Number, &W::PermFlow_2},
    {"FeedPressure_2", ReadKind::Number, &W::FeedPressure_2},
    {"PermBackPress_1", ReadKind::Number, &W::PermBackPress_1},
    {"PermBackPress_2", ReadKind::Number, &W::PermBackPress_2},
    {"EventID", ReadKind::Integer, nullptr},
    {"Note1", ReadKind::NullableText, nullptr},
    {"pH", ReadKind::Unused, &W::pH},
    {"TurbidityRaw", ReadKind::Unused, &W::TurbidityRaw},
    {"TurbidityFeed", ReadKind::Unused, &W::TurbidityFeed},
    {"SDIRaw", ReadKind::Unused, &W::SDIRaw},
    {"SDIFeed", ReadKind::Unused, &W::SDIFeed},
    {"ORP", ReadKind::Unused, &W::ORP},
    {"ActualRejection", ReadKind::Result, &W::ActualRejection},
    {"NormalizedPermFlow", ReadKind::Result, &W::NormalizedPermFlow},
    {"NormalizedSaltPassage", ReadKind::Result, &W::NormalizedSaltPassage},
    {"NormalizedDP", ReadKind::Result, &W::NormalizedDP},
    {"NetTMP", ReadKind::Result, &W::NetTMP},
    {"ActualFlux", ReadKind::Result, &W::ActualFlux},
    {"NormalizedFlux", ReadKind::Result, &W::NormalizedFlux},
    {"NormalizedPermFlow_1", ReadKind::Result, &W::NormalizedPermFlow_1},
    {"NormalizedSaltPassage_1", ReadKind::Result, &W::NormalizedSaltPassage_1},
    {"NormalizedDP_1", ReadKind::Result, &W::NormalizedDP_1},
    {"ActualFlux_1", ReadKind::Result, &W::ActualFlux_1},
    {"NormalizedPermFlow_2", ReadKind::Result, &W::NormalizedPermFlow_2},
    {"NormalizedSaltPassage_2", ReadKind::Result, &W::NormalizedSaltPassage_2},
    {"NormalizedDP_2", ReadKind::Result, &W::NormalizedDP_2},
    {"ActualFlux_2", ReadKind::Result, &W::ActualFlux_2},
    {"SystemRecovery", ReadKind::Result, &W::SystemRecovery},
    {"B1Recovery", ReadKind::Result, &W::B1Recovery},
    {"B2Recovery", ReadKind::Result, &W::B2Recovery},
    {"SystemDP", ReadKind::Result, &W::SystemDP},
    {"B1DP", ReadKind::Result, &W::B1DP},
    {"B2DP", ReadKind::Result, &W::B2DP},
    {"PermFlow_3", ReadKind::Number, &W::PermFlow_3},
    {"PermuS_3", ReadKind::Number, &W::PermuS_3},
    {"FeedPressure_3", ReadKind::Number, &W::FeedPressure_3},
    {"ConcPressure_2", ReadKind::Number, &W::ConcPressure_2},
    {"PermbackPress_3", ReadKind::Number, &W::PermbackPress_3},
    {"NormalizedPermFlow_3", ReadKind::Result, &W::NormalizedPermFlow_3},
    {"NormalizedSaltPassage_3", ReadKind::Result, &W::NormalizedSaltPassage_3},
    {"ActualFlux_3", ReadKind::Result, &W::ActualFlux_3},
    {"NormalizedDP_3", ReadKind::Result, &W::NormalizedDP_3},
    {"B3DP", ReadKind::Result, &W::B3DP},
    {"B3Recovery", ReadKind::Result, &W::B3Recovery},
};
// The exported array's size comes from ReadColumnCount, so adding a column means changing the
// table and that constant together.
static_assert(std::size(readColumns) == ReadColumnCount);
// What the normalization computes is what the table description calls calculated.
static_assert(schema::EveryDataColumn(readColumns, [](const ReadColumn& r, const schema::Column& c) {
    // The predicate gets each entry together with its schema column. Only Result entries are held
    // to the schema; every other kind passes.
    return r.kind != ReadKind::Result || c.kind == schema::Kind::Calculated;
}));
// std::to_array copies the constexpr table into the array that other files see.
const std::array<ReadColumn, ReadColumnCount> ReadColumns = std::to_array(readColumns);

// These are the fields written back after a normalization. NormalizeReading also walks this list
// at its end to check that every value is finite.
constexpr StoredColumn storedColumns[] = {
    {"ActualRejection", &W::ActualRejection},
    {"NormalizedPermFlow", &W::NormalizedPermFlow},
    {"NormalizedSaltPassage", &W::NormalizedSaltPassage},
    {"NormalizedDP", &W::NormalizedDP},
    {"NetTMP", &W::NetTMP},
    {"ActualFlux", &W::ActualFlux},
    {"NormalizedFlux", &W::NormalizedFlux},
    {"NormalizedPermFlow_1", &W::NormalizedPermFlow_1},
    {"NormalizedSaltPassage_1", &W::NormalizedSaltPassage_1},
    {"NormalizedDP_1", &W::NormalizedDP_1},
    {"ActualFlux_1", &W::ActualFlux_1},
    {"NormalizedPermFlow_2", &W::NormalizedPermFlow_2},
    {"NormalizedSaltPassage_2", &W::NormalizedSaltPassage_2},
    {"NormalizedDP_2", &W::NormalizedDP_2},
    {"ActualFlux_2", &W::ActualFlux_2},
    {"B1Recovery", &W::B1Recovery},
    {"B2Recovery", &W::B2Recovery},
    {"B1DP", &W::B1DP},
    {"B2DP", &W::B2DP},
    {"ConcPressure_1", &W::ConcPressure_1},
    {"NormalizedPermFlow_3", &W::NormalizedPermFlow_3},
    {"NormalizedSaltPassage_3", &W::NormalizedSaltPassage_3},
    {"NormalizedDP_3", &W::NormalizedDP_3},
    {"ActualFlux_3", &W::ActualFlux_3},
    {"B3Recovery", &W::B3Recovery},
    {"B3DP", &W::B3DP},
    {"SystemRecovery", &W::SystemRecovery},
    {"SystemDP", &W::SystemDP},
    {"ConcuS", &W::ConcuS},
    {"PermFlow_2", &W::PermFlow_2},
    {"PermuS_2", &W::PermuS_2},
    {"FeedPressure_2", &W::FeedPressure_2},
    {"PermbackPress_2", &W::PermBackPress_2},
    {"PermFlow_3", &W::PermFlow_3},
    {"PermuS_3", &W::PermuS_3},
    {"FeedPressure_3", &W::FeedPressure_3},
    {"ConcPressure_2", &W::ConcPressure_2},
    {"PermbackPress_3", &W::PermbackPress_3},
    {"PermFlow", &W::PermFlow},
    {"FeedFlow", &W::FeedFlow},
};
static_assert(std::size(storedColumns) == StoredColumnCount);
// The predicate accepts any column, so this check rests only on what EveryDataColumn itself
// demands of each entry.
static_assert(schema::EveryDataColumn(storedColumns, [](auto&, auto&) { return true; }));
const std::array<StoredColumn, StoredColumnCount> StoredColumns = std::to_array(storedColumns);

constexpr StoredColumn specFluxColumns[] = {
    {"SpecFlux", &W::SpecFlux},
    {"SpecFlux_1", &W::SpecFlux_1},
    {"SpecFlux_2", &W::SpecFlux_2},
    {"SpecFlux_3", &W::SpecFlux_3},
};
// The columns revision 20 brought, which an older database may lack.
static_assert(schema::EveryDataColumn(specFluxColumns, [](const StoredColumn&, const schema::Column& c) {
    // Each specific-flux column must belong to the SpecificFlux revision, which keeps these
    // columns out of the always-present stored set.
    return schema::BroughtBy(c, schema::SpecificFlux);
}));
// The array type fixes the size at 4, so a table of another length fails to compile here.
const std::array<StoredColumn, 4> SpecFluxColumns = std::to_array(specFluxColumns);

namespace {

using calcerr::div;

// Logarithmic mean of a bank's feed and concentrate concentrations.
inline double logMean(double outlet, double inlet) {
    // (outlet − inlet) / ln(outlet / inlet), with every step going through calcerr. For example,
    // outlet 2000 and inlet 1000 give 1000 / ln 2 ≈ 1442.7. Equal values, as at zero recovery,
    // make the divisor ln 1 = 0; this is why the bank-1 mean falls back to the feed concentration
    // when B1Recovery ≤ 0.
    return div(outlet - inlet, calcerr::ln(div(outlet, inlet)));
}

// Osmotic pressure is computed in atmospheres and converted to the project's pressure unit, so it
// can be subtracted from measured pressures.
inline double osmotic(double t, double c, int unitPress) {
    return PressureFromAtm(OsmoticPressure(t, c), unitPress);
}

// ((NDP ref / NDP) x F ref / F) x flow
inline double normalizedFlow(double ndpRef, double ndp, double fRef, double f, double flow) {
    // For example, ndpRef 10, ndp 8, fRef 1, f 1.25 and flow 100 give (1.25 × 1 / 1.25) × 100 =
    // 100.
    return div(div(ndpRef, ndp) * fRef, f) * flow;
}

// Net driving pressure: feed, less half the drop, less the permeate back pressure, less
// the feed-side osmotic pressure, plus the permeate's.
inline double netDriving(double feed, double dp, double back, double pm, double pp) {
    // For example, feed 200, drop 20, back 10, pm 30 and pp 1 give 200 − 10 − 10 − 30 + 1 = 151.
    return feed - dp / 2 - back - pm + pp;
}

// One side's osmotic pressures (of the mean and the permeate concentrations) and its
// elements' correction factors at the side's temperature: the system's, then banks 1 to 3.
struct SideFactors {
    // Index 0 is the system and 1 to 3 are the banks. Bank slots stay zero when the train is
    // single-bank.
    std::array<double, 4> pm{}, pp{}, f{}, s{};
    const ElementSpecRecord* element = nullptr; // the system's
};

// Both the reference side and the actual side go through this, with their own temperature, so the
// two sides are derived the same way. The caller's AtTemperature is handed to FlowTCF and is used
// again afterwards for viscosities and NormalizeDP.
SideFactors factorsAt(AtTemperature& at, const std::array<double, 4>& cm, const std::array<double, 4>& cperm,
                      bool multi, int unitPress, const ProjectInfoRecord& cp,
                      const std::vector<ElementSpecRecord>& table) {
    const double t = at.temperature();
    SideFactors a;
    a.pm[0] = osmotic(t, cm[0], unitPress);
    a.pp[0] = osmotic(t, cperm[0], unitPress);
    if (multi) {
        for (size_t i = 1; i < 4; ++i)
            a.pm[i] = osmotic(t, cm[i], unitPress);
        for (size_t i = 1; i < 4; ++i)
            a.pp[i] = osmotic(t, cperm[i], unitPress);
    }
    // The system's element comes from cp.ElementType, whatever the number of banks.
    a.element = &ElementOfType(table, cp.ElementType);
    a.f[0] = FlowTCF(at, *a.element);
    a.s[0] = SaltPassageTCF(t, *a.element);
    if (multi) {
        const ElementSpecRecord* e[] = {a.element, &ElementOfType(table, cp.ElementType_1),
                                        &ElementOfType(table, cp.ElementType_2),
                                        &ElementOfType(table, cp.ElementType_3)};
        // A bank of an element type met before has its factors already.
        const auto before = [&](size_t i) {
            // This returns the first index whose element pointer equals e[i]. It always stops, at
            // i itself at the latest. For element types {A, A, B, A}, banks 1 and 3 get index 0
            // and reuse the system's factors, and bank 2 gets 2 and has its own computed. Records
            // are compared by address.
            size_t j = 0;
            while (e[j] != e[i])
                ++j;
            return j;
        };
        for (size_t i = 1; i < 4; ++i)
            a.f[i] = before(i) < i ? a.f[before(i)] : FlowTCF(at, *e[i]);
        for (size_t i = 1; i < 4; ++i)
            a.s[i] = before(i) < i ? a.s[before(i)] : SaltPassageTCF(t, *e[i]);
    }
    return a;
}

// A two- or three-bank reading stored without a feed flow fails as the bank recoveries
// on it always did.
void requireFeedFlow(const W& w) {
    // This tests the feed flow as read, so callers run it before they overwrite FeedFlow. A zero
    // bank-1 permeate as well gives Overflow; otherwise it gives DivisionByZero.
    if (w.FeedFlow == 0) calcerr::raise(w.PermFlow_1 == 0 ? calcerr::Overflow : calcerr::DivisionByZero);
}

// What a bank the train does not have holds.
constexpr double W::*bank2Values[] = {&W::B2DP,
                                      &W::B2Recovery,
                                      &W::Bank2FeedFlow,
                                      &W::PermFlow_2,
                                      &W::ActualFlux_2,
                                      &W::PermuS_2,
                                      &W::FeedPressure_2,
                                      &W::PermBackPress_2,
                                      &W::NormalizedPermFlow_2,
                                      &W::NormalizedSaltPassage_2,
                                      &W::NormalizedDP_2};
// One-bank trains zero both lists and two-bank trains zero only this one, so values read for
// absent banks are never stored or used.
constexpr double W::*bank3Values[] = {&W::B3DP,
                                      &W::B3Recovery,
                                      &W::Bank3FeedFlow,
                                      &W::PermFlow_3,
                                      &W::ActualFlux_3,
                                      &W::PermuS_3,
                                      &W::FeedPressure_3,
                                      &W::ConcPressure_2,
                                      &W::PermbackPress_3,
                                      &W::NormalizedPermFlow_3,
                                      &W::NormalizedSaltPassage_3,
                                      &W::NormalizedDP_3};

// N is deduced from the array reference, so any of the member lists can be passed. Each listed
// member of w is set to 0.
template <size_t N> void zeroBank(W& w, double W::*const (&values)[N]) {
    for (double W::*v : values)
        w.*v = 0;
}

} // namespace

// r is reset first so that nothing from an earlier project survives. The first CalcError ends the
// work: r.failure keeps it, and the fields assigned before it stay set. stage reaches 2 only once
// the overall recovery is computed. NormalizeReading copies recovery and pressure drops into the
// record only from that stage on.
void PrepareReference(ReferenceSide& r, const ProjectInfoRecord& cp,
                      const std::vector<ElementSpecRecord>& table) {
    r = ReferenceSide();
    // This is set outside the try, so the reference date is kept even when the calculation fails.
    r.dateReference = DateSerial(cp.DateReference);
    const int banks = cp.NumBanks;
    const bool multi = banks >= 2;
    const int unitPress = cp.unitPress, unitTemp = cp.unitTemp;
    try {
        // Reference-side bookkeeping; these change the record itself.
        r.feedFlow = cp.PermFlow + cp.ConcFlow;
        const double feedFlow = r.feedFlow;
        // For banked trains refDP becomes the sum of the bank drops, while deltaPress keeps the
        // feed-to-concentrate drop. For example, feed 200, bank-1 concentrate 185, bank-2 feed 183
        // and concentrate 170 give refDP1 15, refDP2 13 and refDP 28, with deltaPress 30.
        r.refDP = cp.FeedPressure - cp.ConcPressure;
        r.deltaPress = r.refDP;
        r.overallRecovery = div(cp.PermFlow, feedFlow);
        r.stage = 2;
        if (banks == 2) {
            r.refDP1 = cp.FeedPressure - cp.ConcPressure_1;
            r.refDP2 = cp.FeedPressure_2 - cp.ConcPressure;
            r.refDP = r.refDP1 + r.refDP2;
            r.refBank2Feed = feedFlow - cp.PermFlow_1;
        } else if (banks == 3) {
            r.refDP1 = cp.FeedPressure - cp.ConcPressure_1;
            r.refDP2 = cp.FeedPressure_2 - cp.ConcPressure_2;
            r.refDP3 = cp.FeedPressure_3 - cp.ConcPressure;
            r.refDP = r.refDP1 + r.refDP2 + r.refDP3;
            r.refBank2Feed = feedFlow - cp.PermFlow_1;
            r.refBank3Feed = feedFlow - cp.PermFlow_1 - cp.PermFlow_2;
        }
        const double refBank2Feed = r.refBank2Feed, refBank3Feed = r.refBank3Feed;

        // Reference side: concentrations.
        const double cfR = ConductivityToTDS(cp.FeeduS);
        const double cpR = ConductivityToTDS(cp.PermuS);
        // This is the mass balance for the concentrate. Feed 1000 at 100, permeate 10 at 75 and
        // concentrate flow 25 give (100000 − 750) / 25 = 3970.
        const double ccR = div(cfR * feedFlow - cpR * cp.PermFlow, cp.ConcFlow);
        const double cmR = logMean(ccR, cfR);
        double cp1R = 0, cp2R = 0, cp3R = 0, cc1R = 0, cc2R = 0, cm1R = 0, cm2R = 0, cm3R = 0;
        if (multi) {
            cp1R = ConductivityToTDS(cp.PermuS_1);
            cp2R = ConductivityToTDS(cp.PermuS_2);
            // Bank 1's concentrate comes from the balance over bank 1, divided by its outflow,
            // which is bank 2's feed.
            cc1R = div(cfR * feedFlow - cp1R * cp.PermFlow_1, refBank2Feed);
            cm1R = logMean(cc1R, cfR);
            // In a two-bank train bank 2 runs from bank 1's concentrate to the final one. A
            // three-bank train redoes this over cc1R → cc2R and gives bank 3 cc2R → ccR.
            cm2R = logMean(ccR, cc1R);
            if (banks == 3) {
                cc2R = div(cfR * feedFlow - cp1R * cp.PermFlow_1 - cp2R * cp.PermFlow_2, refBank3Feed);
                cp3R = ConductivityToTDS(cp.PermuS_3);
                cm3R = logMean(ccR, cc2R);
                cm2R = logMean(cc2R, cc1R);
            }
        }

        // Reference side: osmotic pressures and factors at the reference temperature.
        const double tR = TemperatureToC(cp.FeedTemp, unitTemp);
        AtTemperature at(tR);
        const SideFactors a =
            factorsAt(at, {cmR, cm1R, cm2R, cm3R}, {cpR, cp1R, cp2R, cp3R}, multi, unitPress, cp, table);
        // The fields are assigned only after factorsAt has succeeded, so after a failure they keep
        // their reset values.
        std::tie(r.cfR, r.cpR, r.ccR, r.cmR, r.cp1R, r.cp2R, r.cp3R, r.cc1R, r.cc2R, r.cm1R, r.cm2R, r.cm3R,
                 r.tR) = std::tuple(cfR, cpR, ccR, cmR, cp1R, cp2R, cp3R, cc1R, cc2R, cm1R, cm2R, cm3R, tR);
        // tuple_cat of a single std::array gives a tuple of its four elements: the system's, then
        // banks 1 to 3.
        std::tie(r.pmR, r.pm1R, r.pm2R, r.pm3R) = std::tuple_cat(a.pm);
        std::tie(r.ppR, r.pp1R, r.pp2R, r.pp3R) = std::tuple_cat(a.pp);
        std::tie(r.fR, r.f1R, r.f2R, r.f3R) = std::tuple_cat(a.f);
        std::tie(r.sR, r.s1R, r.s2R, r.s3R) = std::tuple_cat(a.s);
        const double cmRs[] = {cmR, cm1R, cm2R, cm3R};
        // Each viscosity is caught on its own: a failing slot records its error number rather than
        // failing the whole reference. NormalizeDP later receives the slot as it is.
        for (size_t i = 0; i < 4; ++i) {
            try {
                r.viscosityR[i].value = at.solutionViscosity(cmRs[i]);
            } catch (const CalcError& e) {
                r.viscosityR[i].error = e.number();
            }
        }
    } catch (const CalcError& e) {
        r.failure = e;
    }
}

// This prepares the reference on every call. When there are many readings, prepare once and call
// the four-argument overload.
void NormalizeReading(W& w, ProjectInfoRecord& cp, const std::vector<ElementSpecRecord>& table) {
    ReferenceSide ref;
    PrepareReference(ref, cp, table);
    NormalizeReading(w, cp, table, ref);
}

void NormalizeReading(W& w, ProjectInfoRecord& cp, const std::vector<ElementSpecRecord>& table,
                      const ReferenceSide& ref) {
    ClearVectorState();
    const int banks = cp.NumBanks;
    const bool multi = banks >= 2;
    const int unitFlow = cp.unitFlow, unitFlux = cp.unitFlux, unitPress = cp.unitPress,
              unitTemp = cp.unitTemp;

    // Bank bookkeeping of the measured values. The bank feeds and recoveries are taken from
    // the feed flow this calculation stores (the banks' permeate plus the concentrate), not
    // from the one read: a later run reads the stored one back and must come to the same
    // values.
    w.SystemDP = w.FeedPressure - w.ConcPressure;
    // Bank 1's back pressure is always the system's.
    w.PermBackPress_1 = w.PermBackPress;
    if (banks == 1) {
        // A single bank's concentrate pressure is the system's, so the stored ConcPressure_1
        // follows it.
        w.ConcPressure_1 = w.ConcPressure;
        zeroBank(w, bank2Values);
        zeroBank(w, bank3Values);
    } else if (banks == 2) {
        w.B1DP = w.FeedPressure - w.ConcPressure_1;
        w.B2DP = w.FeedPressure_2 - w.ConcPressure;
        w.SystemDP = w.B1DP + w.B2DP;
        requireFeedFlow(w);
        w.PermFlow = w.PermFlow_1 + w.PermFlow_2;
        w.FeedFlow = w.PermFlow + w.ConcFlow;
        w.B1Recovery = div(w.PermFlow_1, w.FeedFlow);
        // For example, bank permeates 50 and 25 with concentrate 25 give FeedFlow 100, B1Recovery
        // 0.5, and B2Recovery 25 / 50 = 0.5.
        w.B2Recovery = div(w.PermFlow_2, w.FeedFlow - w.PermFlow_1);
        w.Bank2FeedFlow = w.FeedFlow - w.PermFlow_1;
        zeroBank(w, bank3Values);
    } else if (banks == 3) {
        w.B1DP = w.FeedPressure - w.ConcPressure_1;
        w.B2DP = w.FeedPressure_2 - w.ConcPressure_2;
        w.B3DP = w.FeedPressure_3 - w.ConcPressure;
        w.SystemDP = w.B1DP + w.B2DP + w.B3DP;
        requireFeedFlow(w);
        w.PermFlow = w.PermFlow_1 + w.PermFlow_2 + w.PermFlow_3;
        w.FeedFlow = w.PermFlow + w.ConcFlow;
        w.B1Recovery = div(w.PermFlow_1, w.FeedFlow);
        w.B2Recovery = div(w.PermFlow_2, w.FeedFlow - w.PermFlow_1);
        w.B3Recovery = div(w.PermFlow_3, w.FeedFlow - w.PermFlow_1 - w.PermFlow_2);
        w.Bank2FeedFlow = w.FeedFlow - w.PermFlow_1;
        w.Bank3FeedFlow = w.FeedFlow - w.PermFlow_1 - w.PermFlow_2;
    }

    // System flows.
    w.FeedFlow = w.PermFlow + w.ConcFlow;
    w.SystemRecovery = div(w.PermFlow, w.FeedFlow);
    if (banks == 1) w.B1Recovery = w.SystemRecovery;

    // Actual fluxes. A flux is converted to the project's unit only when it was computed
    // here: a stored value is already in that unit.
    bool systemFlux = false;
    // A system area gives the system flux. Banked trains then replace it with the flux over the
    // summed bank areas.
    if (cp.AreaBank > 0) {
        w.ActualFlux = div(FlowToSI(w.PermFlow, unitFlow), cp.AreaBank);
        systemFlux = true;
    }
    if (banks == 2) {
        w.ActualFlux = div(FlowToSI(w.PermFlow, unitFlow), cp.AreaBank_1 + cp.AreaBank_2);
        w.ActualFlux_1 = div(FlowToSI(w.PermFlow_1, unitFlow), cp.AreaBank_1);
        w.ActualFlux_2 = div(FlowToSI(w.PermFlow_2, unitFlow), cp.AreaBank_2);
        systemFlux = true;
    } else if (banks == 3) {
        w.ActualFlux = div(FlowToSI(w.PermFlow, unitFlow), cp.AreaBank_1 + cp.AreaBank_2 + cp.AreaBank_3);
        w.ActualFlux_1 = div(FlowToSI(w.PermFlow_1, unitFlow), cp.AreaBank_1);
        w.ActualFlux_2 = div(FlowToSI(w.PermFlow_2, unitFlow), cp.AreaBank_2);
        w.ActualFlux_3 = div(FlowToSI(w.PermFlow_3, unitFlow), cp.AreaBank_3);
        systemFlux = true;
    }
    if (systemFlux) w.ActualFlux = FluxFromSI(w.ActualFlux, unitFlux);
    if (banks == 2 || banks == 3) w.ActualFlux_1 = FluxFromSI(w.ActualFlux_1, unitFlux);
    // These two are converted whatever the bank count. For one bank both were zeroed above, and
    // for two banks the third was.
    w.ActualFlux_2 = FluxFromSI(w.ActualFlux_2, unitFlux);
    w.ActualFlux_3 = FluxFromSI(w.ActualFlux_3, unitFlux);

    // Actual side: concentrations along the feed channel.
    w.ConcuS = div(w.FeedFlow * w.FeeduS - w.PermFlow * w.PermuS, w.ConcFlow);
    const double cf = ConductivityToTDS(w.FeeduS);
    const double cpm = ConductivityToTDS(w.PermuS);
    const double cc = div(w.FeedFlow * cf - w.PermFlow * cpm, w.ConcFlow);
    const double cm = logMean(cc, cf);
    // Rejection is measured against the log-mean feed-side concentration. Permeate 10 against a
    // mean of 1442.7 gives 0.99307.
    w.ActualRejection = 1 - div(cpm, cm);

    double cp1 = 0, cp2 = 0, cp3 = 0, cc1 = 0, cc2 = 0, cm1 = 0, cm2 = 0, cm3 = 0;
    if (banks == 2) {
        cp1 = ConductivityToTDS(w.PermuS_1);
        cp2 = ConductivityToTDS(w.PermuS_2);
        cc1 = div(w.FeedFlow * cf - w.PermFlow_1 * cp1, w.Bank2FeedFlow);
        // At zero recovery cc1 equals cf, and logMean would take ln 1 = 0, so the feed
        // concentration serves as the mean.
        cm1 = w.B1Recovery <= 0 ? cf : logMean(cc1, cf);
        cm2 = logMean(cc, cc1);
        cm3 = 0;
    } else if (banks == 3) {
        cp1 = ConductivityToTDS(w.PermuS_1);
        cp2 = ConductivityToTDS(w.PermuS_2);
        cp3 = ConductivityToTDS(w.PermuS_3);
        cc1 = div(w.FeedFlow * cf - w.PermFlow_1 * cp1, w.Bank2FeedFlow);
        cc2 = div(w.FeedFlow * cf - w.PermFlow_1 * cp1 - w.PermFlow_2 * cp2, w.Bank3FeedFlow);
        cm1 = w.B1Recovery <= 0 ? cf : logMean(cc1, cf);
        cm2 = logMean(cc2, cc1);
        cm3 = logMean(cc, cc2);
    }

    // Actual side: osmotic pressures and correction factors at the reading's temperature.
    const double t = TemperatureToC(w.Temperature, unitTemp);
    AtTemperature at(t);
    const SideFactors a =
        factorsAt(at, {cm, cm1, cm2, cm3}, {cpm, cp1, cp2, cp3}, multi, unitPress, cp, table);
    const auto [pm, pm1, pm2, pm3] = a.pm;
    const auto [pp, pp1, pp2, pp3] = a.pp;
    const auto [f, f1, f2, f3] = a.f;
    const auto [s, s1, s2, s3] = a.s;
    const ElementSpecRecord& el = *a.element;

    // Reference side, computed once for the project train; it changes the record itself
    // as it always did, and a failure of it is raised here, where it always came.
    cp.FeedFlow = ref.feedFlow;
    if (ref.stage >= 2) {
        cp.OverallRecovery = ref.overallRecovery;
        cp.DeltaPress = ref.deltaPress;
        if (banks == 2 || banks == 3) {
            cp.DeltaPress_1 = ref.refDP1;
            cp.DeltaPress_2 = ref.refDP2;
        }
        if (banks == 3) cp.DeltaPress_3 = ref.refDP3;
    }
    // The record has been updated by now, so a failing reference still leaves its partial values
    // in cp. failure holds the error that PrepareReference caught.
    if (ref.failure) throw *ref.failure;
    const double refDP = ref.refDP, refDP1 = ref.refDP1, refDP2 = ref.refDP2, refDP3 = ref.refDP3;
    const double refBank3Feed = ref.refBank3Feed;
    const double cfR = ref.cfR, cmR = ref.cmR, cc1R = ref.cc1R, cc2R = ref.cc2R, cm1R = ref.cm1R,
                 cm2R = ref.cm2R, cm3R = ref.cm3R, pmR = ref.pmR, ppR = ref.ppR, pm1R = ref.pm1R,
                 pm2R = ref.pm2R, pm3R = ref.pm3R, pp1R = ref.pp1R, pp2R = ref.pp2R, pp3R = ref.pp3R,
                 fR = ref.fR, sR = ref.sR, f1R = ref.f1R, f2R = ref.f2R, f3R = ref.f3R, s1R = ref.s1R,
                 s2R = ref.s2R, s3R = ref.s3R;

    // Net driving pressures.
    const double ndp = netDriving(w.FeedPressure, w.SystemDP, w.PermBackPress, pm, pp);
    // The reference NDP uses the project's pressures with the reference drops and osmotic
    // pressures, as the normalized-flow ratio needs.
    const double ndpR = netDriving(cp.FeedPressure, refDP, cp.PermBackPress, pmR, ppR);
    const double ndp1 = netDriving(w.FeedPressure, w.B1DP, w.PermBackPress_1, pm1, pp1);
    const double ndp1R = netDriving(cp.FeedPressure, refDP1, cp.PermBackPress_1, pm1R, pp1R);
    const double ndp2 = netDriving(w.FeedPressure_2, w.B2DP, w.PermBackPress_2, pm2, pp2);
    const double ndp2R = netDriving(cp.FeedPressure_2, refDP2, cp.PermBackPress_2, pm2R, pp2R);
    const double ndp3 = netDriving(w.FeedPressure_3, w.B3DP, w.PermbackPress_3, pm3, pp3);
    const double ndp3R = netDriving(cp.FeedPressure_3, refDP3, cp.PermBackPress_3, pm3R, pp3R);
    // NetTMP stores the system's net driving pressure.
    w.NetTMP = ndp;

    // Normalized permeate flow; the normalized flux comes from the system formula.
    w.NormalizedPermFlow = normalizedFlow(ndpR, ndp, fR, f, w.PermFlow);
    // This is taken before banked trains replace NormalizedPermFlow with the bank sum, so it
    // always reflects the system formula.
    w.NormalizedFlux = FluxFromSI(div(FlowToSI(w.NormalizedPermFlow, unitFlow), cp.AreaBank), unitFlux);
    if (multi) {
        w.NormalizedPermFlow_1 = normalizedFlow(ndp1R, ndp1, f1R, f1, w.PermFlow_1);
        w.NormalizedPermFlow_2 = normalizedFlow(ndp2R, ndp2, f2R, f2, w.PermFlow_2);
        w.NormalizedPermFlow = w.NormalizedPermFlow_1 + w.NormalizedPermFlow_2;
        if (banks == 3) {
            w.NormalizedPermFlow_3 = normalizedFlow(ndp3R, ndp3, f3R, f3, w.PermFlow_3);
            w.NormalizedPermFlow = w.NormalizedPermFlow_1 + w.NormalizedPermFlow_2 + w.NormalizedPermFlow_3;
        }
    }

    // Normalized salt passage.
    const double q = div(div(w.PermFlow, cp.NumElementsBank), div(cp.PermFlow, cp.NumElementsBank));
    double q1 = 0, q2 = 0, q3 = 0;
    if (multi) {
        q1 = div(div(w.PermFlow_1, cp.NumElementsBank_1), div(cp.PermFlow_1, cp.NumElementsBank_1));
        q2 = div(div(w.PermFlow_2, cp.NumElementsBank_2), div(cp.PermFlow_2, cp.NumElementsBank_2));
        if (banks == 3)
            q3 = div(div(w.PermFlow_3, double(cp.NumElementsBank_3)),
                     div(cp.PermFlow_3, double(cp.NumElementsBank_3)));
    }
    // Salt passage = q × (1 − rejection) × sR/s × cmR/cm × cf/cfR. This corrects for flow,
    // temperature, the mean concentration and the feed concentration.
    w.NormalizedSaltPassage = q * (1 - w.ActualRejection) * div(sR, s) * div(cmR, cm) * div(cf, cfR);
    if (multi) {
        w.NormalizedSaltPassage_1 = div(q1 * cp1, cm1) * div(s1R, s1) * div(cm1R, cm1) * div(cf, cfR);
        // A bank's feed ratio uses the concentrate of the bank before it: cc1/cc1R for bank 2 and
        // cc2/cc2R for bank 3.
        w.NormalizedSaltPassage_2 = div(q2 * cp2, cm2) * div(s2R, s2) * div(cm2R, cm2) * div(cc1, cc1R);
        if (banks == 3)
            w.NormalizedSaltPassage_3 = div(q3 * cp3, cm3) * div(s3R, s3) * div(cm3R, cm3) * div(cc2, cc2R);
    }

    // Normalized pressure drop, on average feed-side flows.
    const std::array<Precomputed, 4>& muR = ref.viscosityR;
    // The reference average uses cp.FeedFlow, which was set from ref.feedFlow above, so that copy
    // must come before this line.
    w.NormalizedDP = NormalizeDP(w.SystemDP, (w.FeedFlow + w.ConcFlow) / 2, (cp.FeedFlow + cp.ConcFlow) / 2,
                                 el, at, cm, muR[0]);
    if (multi) {
        const ElementSpecRecord& e1 = ElementOfType(table, cp.ElementType_1);
        const ElementSpecRecord& e2 = ElementOfType(table, cp.ElementType_2);
        // Both averages are ((feed − bank-1 permeate) + feed) / 2. The reference one is written as
        // (2·feed − permeate) / 2.
        w.NormalizedDP_1 = NormalizeDP(w.B1DP, ((w.FeedFlow - w.PermFlow_1) + w.FeedFlow) / 2,
                                       (2 * cp.FeedFlow - cp.PermFlow_1) / 2, e1, at, cm1, muR[1]);
        const double feed2 = w.FeedFlow - w.PermFlow_1;
        const double feed2R = cp.FeedFlow - cp.PermFlow_1;
        const double conc2 = banks == 3 ? w.FeedFlow - w.PermFlow_1 - w.PermFlow_2 : w.ConcFlow;
        // In a three-bank train the reference concentrate of bank 2 is the final concentrate plus
        // bank 3's permeate, which is bank 3's feed.
        const double conc2R = banks == 3 ? cp.ConcFlow + cp.PermFlow_3 : cp.ConcFlow;
        w.NormalizedDP_2 =
            NormalizeDP(w.B2DP, (feed2 + conc2) / 2, (feed2R + conc2R) / 2, e2, at, cm2, muR[2]);
        w.NormalizedDP = w.NormalizedDP_1 + w.NormalizedDP_2;
        if (banks == 3) {
            w.NormalizedDP_3 =
                NormalizeDP(w.B3DP, (w.Bank3FeedFlow + w.ConcFlow) / 2, (refBank3Feed + cp.ConcFlow) / 2,
                            ElementOfType(table, cp.ElementType_3), at, cm3, muR[3]);
            w.NormalizedDP = w.NormalizedDP_1 + w.NormalizedDP_2 + w.NormalizedDP_3;
        }
    }

    // Specific flux: temperature-corrected flux per unit of net driving pressure.
    w.SpecFlux = div(w.ActualFlux, ndp) * div(fR, f);
    if (banks == 1) {
        // A single bank's specific flux is the system's, and the absent banks get 0.
        w.SpecFlux_1 = w.SpecFlux;
        w.SpecFlux_2 = 0;
        w.SpecFlux_3 = 0;
    } else if (multi) {
        w.SpecFlux_1 = div(w.ActualFlux_1, ndp1) * div(f1R, f1);
        w.SpecFlux_2 = div(w.ActualFlux_2, ndp2) * div(f2R, f2);
        w.SpecFlux_3 = banks == 3 ? div(w.ActualFlux_3, ndp3) * div(f3R, f3) : 0;
    }

    // Sums and products can still overflow; nothing infinite is ever stored.
    for (const StoredColumn& c : StoredColumns)
        calcerr::finite(w.*c.field);
    // The specific-flux columns are checked as a separate list because they are kept apart from
    // StoredColumns.
    for (const StoredColumn& c : SpecFluxColumns)
        calcerr::finite(w.*c.field);
}

namespace {
// Calendar arithmetic only, as date values always had it: no time zone, no daylight saving.
double serialOf(const QDate& date, int msecsOfDay) {
    // The epoch is computed once. The result is whole days since the epoch plus the fraction of
    // the day, so noon adds 0.5.
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    return double(date.toJulianDay() - epoch) + msecsOfDay / 86400000.0;
}
} // namespace

double DateSerial(const QDateTime& dt) {
    // An invalid date-time gives 0 rather than throwing.
    if (!dt.isValid()) return 0;
    return serialOf(dt.date(), dt.time().msecsSinceStartOfDay());
}

double DateSerialOf(const QVariant& v) {
    // A stored date names the instant the date rule reads in it, here as on every road; a full
    // recalculation reads one for every reading.
    if (v.typeId() == QMetaType::QString) {
        const std::optional<qint64> key = ReadingDateKey(v.toString());
        if (!key) throw DbError(dberr::TypeMismatch, QStringLiteral("Type mismatch"));
        const qint64 k = *key;
        // The key packs two digits each for second, minute, hour, day and month, in ascending
        // powers of a hundred, with the year above 10^10. The divisions and remainders unpack
        // them.
        const QDate date(int(k / 10000000000), int(k / 100000000 % 100), int(k / 1000000 % 100));
        // ((hours × 60 + minutes) × 60 + seconds) × 1000 gives milliseconds since midnight.
        return serialOf(date, int(((k / 10000 % 100) * 60 + k / 100 % 100) * 60 + k % 100) * 1000);
    }
    // Values that are not strings go through conv::toDateTime and the plain serial.
    return DateSerial(conv::toDateTime(v));
}

// With 'f' formatting, 2.345 (stored as 2.34499…) gives 2.34. Its 15-digit text "2.345" becomes
// hundredths 234, the third decimal '5' adds one, and the result is 2.35.
double RoundedElapsedHoursByText(double hours) {
    // The value's text with two decimals, as "0.00" formats it: the decimal digits
    // (15 significant) rounded half away from zero, then read back as a number.
    QString t = QString::number(hours, 'g', 15);
    const int dot = t.indexOf(u'.');
    // Exponent forms, integers and values with at most two decimals need no digit rounding, so
    // fixed formatting is used for them.
    if (t.contains(u'e') || dot < 0 || t.size() - dot - 1 <= 2)
        return QString::number(hours, 'f', 2).toDouble();
    const bool negative = t.startsWith(u'-');
    if (negative) t.remove(0, 1);
    // The dot is looked up again because removing the sign moved it.
    const int point = t.indexOf(u'.');
    qint64 hundredths = (t.left(point) + t.mid(point + 1, 2)).toLongLong();
    // The earlier check guarantees more than two decimals, so the third decimal digit exists.
    if (t.at(point + 3) >= u'5') ++hundredths;
    const double r = double(hundredths) / 100.0;
    return negative ? -r : r;
}

// NaN, infinities and magnitudes of 1e9 or more fail a < 1e9 and go through the text rounding.
double RoundedElapsedHours(double hours) {
    // The same result as the text rounding above, in arithmetic: it runs for every
    // reading of a full recalculation.
    if (hours == 0) return 0.0; // a negative zero is formatted without its sign
    const double a = std::fabs(hours);
    if (!(a < 1e9)) return RoundedElapsedHoursByText(hours);
    const double y = a * 100;
    const double f = std::floor(y);
    const double frac = y - f;
    bool up = frac > 0.5;
    // Within a hair of a half hundredth, the 15-digit decimal decides: it rounds up when
    // a, rounded to 15 significant digits, reaches the half. Exactly, with the product's
    // rounding error kept by fma.
    if (std::fabs(frac - 0.5) <= a * 1e-12) {
        static const double pow10[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
        // log10 can land one off near powers of ten, so the exponent is checked against pow and
        // adjusted.
        int e = int(std::floor(std::log10(a)));
        if (a < std::pow(10.0, e))
            --e;
        else if (a >= std::pow(10.0, e + 1))
            ++e;
        const int k = 14 - e; // decimals kept of 15 significant digits; 6 to 17 here
        const double scale = pow10[k];
        const double product = a * scale;
        const double error = std::fma(a, scale, -product);
        // The half hundredth (f + 0.5) / 100 is scaled by 10^k: (2f + 1) / 200 × 10^k = (2f + 1) ×
        // 5 × 10^(k−3).
        const double threshold = (2 * f + 1) * 5 * pow10[k - 3]; // the half, at that scale
        // The 15-digit rounding reaches the half exactly when the true product, product + error,
        // is at least threshold − 0.5. For 2.345, with k = 14, product ≈ 2.345e14, so d ≈ 0.5 and
        // the value rounds up to 2.35, as the text path does.
        const double d = product - (threshold - 0.5);
        up = d >= -error; // a tie goes up, as the digits are rounded
    }
    // The magnitude was rounded, so copysign makes a negative value round half away from zero.
    const double r = (up ? f + 1 : f) / 100.0;
    return std::copysign(r, hours);
}

} // namespace hv
