/*
 * Turns the host's input record into one build and every failure into a returned code. Build
 * checks the record before it touches a file, reads the parameter set, opens the log, loads the
 * connection list and hands all of it to GrowChain. Early refusals are plain returns, while deeper
 * ones arrive as BuildFailure and are turned into codes by BuildPolymer.
 */
#include "PolymerBuilder.h"
#include "ChainGrowth.h"
#include "ChainforgeSet.h"

#include "molrec/BuilderFiles.h"
#include "molrec/ConnectionList.h"

#include <fstream>
#include <locale>

namespace velt::chainforge {

using namespace molrec;

namespace {

int Build(const CInputChainforgeengine& input, std::time_t (*now)())
{
    std::string listFile, base;
    if (!ReadHostText(input.connectionListFile, CHAINFORGE_PATH_SIZE, listFile) ||
        !ReadHostText(input.baseFolder, CHAINFORGE_PATH_SIZE, base))
        return kBadTextField;
    if (listFile.empty() || !UsableName(listFile, kConnectionNameLength))
        return kBadConnectionListName;
    if (base.empty())
        return kEmptyBaseFolder;
    if (input.mode == '3' && input.rateDefinition != 1 && input.rateDefinition != 2)
        return kBadRateDefinition;
    const bool writeLog = input.writeLog == 1;

    const char* setFile = nullptr;
    switch (input.mode) {
    case '1':
        setFile = "chainforgeset/chainforgeset.hom";
        break;
    case '2':
        setFile = "chainforgeset/chainforgeset.blk";
        break;
    case '3':
        setFile = "chainforgeset/chainforgeset.rdm";
        break;
    default:
        return kBadMode;
    }
    chainforgeset set;
    // Needed only for the printed list; GrowChain takes both values from GrowthInput.
    if (input.mode == '3') {
        set.seedMode = input.seedMode;
        set.rateDefinition = input.rateDefinition;
    }
    {
        std::ifstream in;
        if (!OpenInput(in, JoinPath(base, setFile)))
            return kSetCannotOpen;
        if (input.mode == '1')
            set.readHomoSet(in);
        else if (input.mode == '2')
            set.readBlockSet(in);
        else
            set.readRandomSet(in);
    }

    // The log is created even when it stays empty.
    std::ofstream log;
    log.imbue(std::locale::classic());
    // Has to follow the reader, which supplies polymerName and has checked it as a path part.
    log.open(JoinPath(base, "polymer/" + set.polymerName + ".log"), std::ios::binary | std::ios::trunc);
    // The list is written before GrowChain, which overwrites the rates when they are existence
    // rates.
    if (writeLog) {
        if (input.mode == '1')
            set.writeHomoList(log);
        else if (input.mode == '2')
            set.writeBlockList(log);
        else
            set.writeRandomList(log);
    }

    arcl connections;
    {
        const std::string path = JoinPath(base, "connectionlist/" + listFile);
        // The list is read twice: one stream counts the lines so that Allocate can size the table,
        // and a fresh one starts again at the top for Read.
        std::ifstream counting;
        if (!OpenInput(counting, path))
            return kConnectionListCannotOpen;
        connections.path = path;
        connections.CountLines(counting);
        std::ifstream in;
        OpenInput(in, path);
        connections.Allocate();
        connections.Read(in);
    }

    GrowthInput growth;
    growth.baseFolder = base;
    // The ChainKind values are the mode characters themselves, and the switch above has refused
    // any other.
    growth.kind = static_cast<ChainKind>(input.mode);
    growth.seedMode = input.seedMode;
    growth.rateDefinition = input.rateDefinition;
    // The pointer stays valid because log lives until GrowChain has returned.
    growth.log = writeLog ? &log : nullptr;
    growth.now = now;
    GrowChain(set, connections, growth);
    return 0;
}

} // namespace

int BuildPolymer(const CInputChainforgeengine& input, std::time_t (*now)())
{
    try {
        return Build(input, now);
    } catch (const BuildFailure& failure) {
        return failure.code;
    } catch (...) {
        // Memory ran out (or the standard library failed otherwise): the
        // host gets a code, never an exception across its C boundary.
        return kOutOfMemory;
    }
}

} // namespace velt::chainforge
