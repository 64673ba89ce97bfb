/*
 * Implements the stream-property formulas and element temperature corrections, raising each
 * run-time error as a CalcError through calcerr::raise. AtTemperature keeps its temperature-only
 * terms (the 1965/K term, the water viscosity and the density scale) from their first successful
 * use. Several solution viscosities at one temperature therefore share them, while each
 * concentration's viscosity is still worked out anew. Precomputed carries either a value or an
 * error number and raises that error only at get(). NormalizeDP calls get() after the actual
 * stream's viscosity, so the actual stream's error surfaces first.
 */
#include "normalization/formulas.h"

#include <QString>

#include "normalization/calcerror.h"

namespace hv {

namespace calcerr {
// Never returns: the four known numbers get their own message, and any other number gets the
// generic application-defined text.
void raise(long number) {
    switch (number) {
    case InvalidCall:
        throw CalcError(number, QStringLiteral("Invalid procedure call or argument"));
    case Overflow:
        throw CalcError(number, QStringLiteral("Overflow"));
    case SubscriptOutOfRange:
        throw CalcError(number, QStringLiteral("Subscript out of range"));
    case DivisionByZero:
        throw CalcError(number, QStringLiteral("Division by zero"));
    default:
        throw CalcError(number, QStringLiteral("Application-defined or object-defined error"));
    }
}
} // namespace calcerr

namespace {

// 1.234e-6, formed as the viscosity correlation always formed it.
inline double viscosityFactor() {
    return std::pow(10.0, -6.0) * 1.234;
}

inline double kelvin(double t) {
    return t + 273.15;
}

// The part of the solution density that depends on the temperature alone.
double densityScaleAt(double t) {
    // The offset uses 273.16 here rather than kelvin()'s 273.15, so the two conversions must not
    // be merged.
    const double tc = 647.27 - (t + 273.16);
    const double cube = calcerr::pow(tc, 1.0 / 3);
    const double v =
        calcerr::div(3.1975 - 0.315154 * cube - 0.001203374 * tc + 7.48908e-13 * calcerr::pow(tc, 4),
                     1 + 0.1342489 * cube - 0.003946263 * tc);
    return calcerr::div(1000, v);
}

inline double densityOf(double c, double scale) {
    // Density grows linearly with c. For example, c = 10000 ppm gives (0.00714 + 1) × scale =
    // 1.00714 × scale.
    return calcerr::finite((c * 0.00714 / 10000 + 1) * scale);
}

// dp at the reference flow, given the ratio of the two streams' viscosities.
double dpAtReferenceFlow(double dp, double qA, double qR, const ElementSpecRecord& e, double k) {
    // A zero or negative actual flow leaves dp as measured, which avoids dividing qR by it.
    if (qA <= 0) return dp;
    // For a catalogue element the exponent is DP3 + DP4; for a custom one it is DP3 when positive,
    // else 1.4. For example, a custom element with DP3 = 0 and qR/qA = 2 gives dp × 2^1.4 × k.
    const double n = !e.Custom ? e.DP3 + e.DP4 : (e.DP3 > 0 ? e.DP3 : 1.4);
    return calcerr::finite(dp * calcerr::pow(calcerr::div(qR, qA), n) * k);
}

} // namespace

double ConductivityToTDS(double x) {
    // Zero or negative conductivity gives 0 before ln would see it.
    if (x <= 0) return 0;
    // Two fitted branches meet at 7630 uS/cm; each is an exponential of a squared log offset.
    if (x <= 7630) {
        const double d = -90.475562243 - calcerr::ln(x);
        return 7.7013840097e-20 * calcerr::exp(d * d / 188.88442227);
    }
    const double d = -50.645805186 - calcerr::ln(x);
    return 8.0090966e-11 * calcerr::exp(d * d / 112.483950289);
}

double OsmoticPressure(double t, double c) {
    const double ionic = 1.0 * (2 * c / 1000 / 58.44 / 2 * 1000) * (1.0 / 2) * 4 / 2000;
    const double root = calcerr::sqrt(ionic);
    // Without salt the coefficient is 1, as the powers below give it.
    const double phi = root == 0 ? 1.0 : calcerr::pow(calcerr::pow(10.0, -0.5 * root / (1 + root)), 0.14);
    return calcerr::finite(((phi * kelvin(t) * 0.082054 / 1000 * c / 1000) * 2 / 58.44 / 2 * 1000) * 2);
}

double SolutionDensity(double c, double t) {
    // Without salt the temperature term is never computed, so a temperature that would fail cannot
    // raise here.
    if (c <= 0) return 1.0;
    return densityOf(c, densityScaleAt(t));
}

const ElementSpecRecord& ElementOfType(const std::vector<ElementSpecRecord>& table, int type) {
    // Raises SubscriptOutOfRange instead of indexing outside the vector.
    if (type < 0 || size_t(type) >= table.size()) calcerr::raise(calcerr::SubscriptOutOfRange);
    return table[size_t(type)];
}

double AtTemperature::kelvinTerm() {
    if (!hasKelvinTerm_) {
        kelvinTerm_ = calcerr::div(1965, kelvin(t_));
        hasKelvinTerm_ = true;
    }
    return kelvinTerm_;
}

double AtTemperature::densityScale() {
    if (!hasDensityScale_) {
        densityScale_ = densityScaleAt(t_);
        hasDensityScale_ = true;
    }
    return densityScale_;
}

double AtTemperature::waterViscosity() {
    if (!hasWaterViscosity_) {
        waterViscosity_ = viscosityFactor() * calcerr::exp(kelvinTerm());
        hasWaterViscosity_ = true;
    }
    return waterViscosity_;
}

double AtTemperature::solutionViscosity(double c) {
    // A concentration of 0 or less skips the density scale, so pure water never calls
    // densityScaleAt.
    const double rho = c <= 0 ? 1.0 : densityOf(c, densityScale());
    return viscosityFactor() * calcerr::exp(kelvinTerm() + 0.00212 * c / 1000 * rho / 1000);
}

double Precomputed::get() const {
    // The error is raised where the value is used rather than where it was computed.
    if (error != 0) calcerr::raise(error);
    return value;
}

double FlowTCF(AtTemperature& at, const ElementSpecRecord& e) {
    // The 25 deg C water viscosity is computed once, at the first call of the process.
    static const double mu25 = AtTemperature(25).waterViscosity();
    const double t = at.temperature();
    const double mu = at.waterViscosity();
    // The low coefficient applies up to and including 25 deg C.
    const double a = t <= 25 ? e.TALow : e.TAHigh;
    if (e.Custom) return calcerr::exp((1 / 298.15 - calcerr::div(1, kelvin(t))) * a);
    return calcerr::div(calcerr::exp((t - 25) * a) * mu25, mu);
}

double SaltPassageTCF(double t, const ElementSpecRecord& e) {
    const double b = t <= 25 ? e.TBLow : e.TBHigh;
    if (e.Custom) return calcerr::exp((1 / 298.15 - calcerr::div(1, kelvin(t))) * b);
    return calcerr::exp((t - 25) * b);
}

double NormalizeDP(double dp, double qA, double qR, const ElementSpecRecord& e, AtTemperature& actual,
                   double cA, const Precomputed& refViscosity) {
    // Computed before refViscosity.get(), so this stream's failure is raised before the
    // reference's.
    const double mu = actual.solutionViscosity(cA);
    return dpAtReferenceFlow(dp, qA, qR, e, calcerr::div(refViscosity.get(), mu));
}

} // namespace hv
