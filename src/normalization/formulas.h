#pragma once
#include <vector>

#include "core/elementrecord.h"
#include "platform/dberror.h"

namespace hv {

// Physical properties of the feed and permeate streams and the element corrections.
// Conductivity in uS/cm, concentrations in ppm, temperatures in deg C, osmotic pressure
// in atm, density in kg/m3. Failures are raised as DbError with the run-time numbers
// of calcerror.h; nothing here keeps state or allocates.

double ConductivityToTDS(double conductivity);
double OsmoticPressure(double temperature, double concentration);
double SolutionDensity(double concentration, double temperature);

// The element record of a project's element type number; error 9 when out of range.
const ElementSpecRecord& ElementOfType(const std::vector<ElementSpecRecord>& table, int type);

// The viscosities of water in Pa.s at one temperature, pure and of a solution (concentration
// in ppm). The terms that depend on the temperature alone are each worked out at their first
// use and kept for the other banks and streams at that temperature; a failure keeps nothing.
class AtTemperature {
public:
    explicit AtTemperature(double temperature) : t_(temperature) {}
    double temperature() const { return t_; }
    double waterViscosity();
    double solutionViscosity(double concentration);

private:
    double kelvinTerm();   // 1965 / K
    double densityScale(); // the solution density per unit of (1 + salt term)
    double t_;
    double kelvinTerm_ = 0, waterViscosity_ = 0, densityScale_ = 0;
    bool hasKelvinTerm_ = false, hasWaterViscosity_ = false, hasDensityScale_ = false;
};

// A value worked out ahead of its use, or the run-time number of the error that computing it
// raised, raised where the value is used.
struct Precomputed {
    double value = 0;
    long error = 0;
    double get() const;
};

// The temperature correction factors of an element's permeate flow and salt passage.
double FlowTCF(AtTemperature& at, const ElementSpecRecord& element);
double SaltPassageTCF(double temperature, const ElementSpecRecord& element);
// dp normalized to the reference flow, temperature and concentration, given the reference
// stream's solution viscosity; flows in any one unit. The actual stream's failure is raised
// before the reference's.
double NormalizeDP(double dp, double actualAvgFlow, double refAvgFlow, const ElementSpecRecord& element,
                   AtTemperature& actual, double actualConc, const Precomputed& refViscosity);

} // namespace hv
