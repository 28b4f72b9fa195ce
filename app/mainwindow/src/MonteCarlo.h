#pragma once
// A Monte Carlo run of the system by the engine Grellan: writes the system
// (McI.bdl) and the conditions (mc_cond.txt) into the per-user work folder
// Mc, runs the engine there without user input, and takes the engine's
// output system (McO.bdl) only when the engine succeeded and the file was
// read completely. Every failure is shown in a message box.
#include "platform/CString.h"
#include "platform/Types.h"
#include "VeltMc/McConditions.h"

#include <string>

namespace velt::db {
class KesDbMolCrystal;
}

namespace velt::mainwin {

class MonteCarlo {
public:
    MonteCarlo();
    virtual ~MonteCarlo() = default;

    // TRUE when the engine's output replaced the system; FALSE, with a
    // message shown and the system unchanged, otherwise.
    BOOL Run(velt::db::KesDbMolCrystal& system);

    // The folder of the engine and its potential sets (the program folder's
    // Mc), and the per-user work folder.
    static CString EngineFolder();
    static CString DefaultWorkFolder();
    // The conditions as the engine reads them.
    velt::mc::McConditions Conditions() const;

    CString m_workFolder;
    CString m_potLibFolder = "PotLib";
    CString m_engineFile = "Grellan";
    CString m_conditionFile = "mc_cond.txt";
    CString m_inputFile = "McI.bdl";
    CString m_outputFile = "McO.bdl";
    CString m_simFile = "Mc.sim";
    CString m_potentialName = "vescaMM3";
    int m_totalSteps = 1001;
    int m_averageInterval = 1;
    double m_deltaX = 0.1, m_deltaY = 0.1, m_deltaZ = 0.1;
    double m_temperature = 300.0;
    double m_scaling14 = 0.5;
    double m_cutoff = 10.0;
    int m_translation = 1, m_rotation = 1, m_twist = 1, m_inter14 = 1;
    // Where the engine program lies (tests point it elsewhere).
    CString m_engineFolder;

private:
    // Makes the work folder and its link PotLib to the engine's sets.
    bool PrepareWorkFolder(std::string& why) const;
    bool Fail(UINT message, const std::string& detail) const;
};

} // namespace velt::mainwin
