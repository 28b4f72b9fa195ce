#include "DendrimerLog.h"

#include "molrec/BuilderFiles.h"
#include "molrec/TextFormat.h"

#include <locale>

namespace velt::arborgen {

namespace {

const std::string kDashes(90, '-');
const std::string kStars(90, '*');

std::string Int(long long v)
{
    std::string s;
    molrec::AppendInt(s, v, 0);
    return s;
}

// Probabilities are logged as percentages.
std::string Percent(double fraction)
{
    return molrec::FormatReal(fraction * 100);
}

std::string Ordinal(int number)
{
    switch (number) {
    case 1:
        return " st";
    case 2:
        return " nd";
    case 3:
        return " rd";
    default:
        return " th";
    }
}

std::string LogText(const char* field)
{
    return molrec::HostText(field, ARBORGEN_PATH_SIZE);
}

} // namespace

CLogOut::CLogOut(const std::string& outputFolder, std::time_t (*now)())
    : m_now(now)
{
    m_out.imbue(std::locale::classic());
    m_out.open(molrec::JoinPath(outputFolder, "dendrimer.log"), std::ios::binary | std::ios::trunc);
}

std::string CLogOut::DateAndTime(std::time_t when)
{
    std::tm local {};
    localtime_r(&when, &local);
    std::string text;
    for (int part : {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}) {
        molrec::AppendInt(text, part, 0);
        text += '.';
    }
    text += ' ';
    if (local.tm_hour < 10)
        text += '0';
    molrec::AppendInt(text, local.tm_hour, 0);
    text += ':';
    if (local.tm_min < 10)
        text += '0';
    molrec::AppendInt(text, local.tm_min, 0);
    return text;
}

void CLogOut::Put(const std::string& text)
{
    m_out << text;
    m_out.flush();
}

void CLogOut::writeInputSummary(const CDenInput& input)
{
    std::string s = "Dendrimer Builder log File\n";
    s += "Start Time : " + DateAndTime(m_now()) + "\n";
    s += "\n***** Core *****\n";
    s += " Name : " + molrec::FileStem(LogText(input.core.filePath)) + "\n";
    s += " File Path           : " + LogText(input.core.filePath) + "\n";
    s += " Connection Point ID : ";
    for (int i = 0; i < input.core.connectionCount; ++i)
        s += Int(input.core.connectionIds[i]) + " ";
    s += "\n\n***** Dendron ******\n";
    s += " Number of Generation: " + Int(input.generations) + "\n";
    s += " Next Generation Appearance Probability: " + Percent(input.nextGenerationProbability) + " (%)\n";
    for (int k = 0; k < input.dendronKinds; ++k) {
        const CDenDendron& d = input.dendrons[k];
        s += "\n  == Dendron(" + Int(k + 1) + ")  ==\n";
        s += "   Name : " + molrec::FileStem(LogText(d.filePath)) + "\n";
        s += "   File Path : " + LogText(d.filePath) + "\n";
        s += "   Appearance Probability  : " + Percent(d.probability) + " (%)\n";
        s += "   Head Hydrogen ID    : " + Int(d.headHydrogen) + "\n";
        s += "   Connection Point ID : ";
        for (int i = 0; i < d.connectionCount; ++i)
            s += Int(d.connectionIds[i]) + " ";
        s += "\n   Connection Point Weight : ";
        for (int i = 0; i < d.weightCount; ++i)
            s += Int(d.weights[i]) + " ";
        s += "\n";
    }
    s += "\n***** Surface *****\n";
    for (int k = 0; k < input.surfaceKinds; ++k) {
        const CDenSurface& f = input.surfaces[k];
        s += "\n  == Surface(" + Int(k + 1) + ")  ==\n";
        s += " Name : " + molrec::FileStem(LogText(f.filePath)) + "\n";
        s += " File Path           : " + LogText(f.filePath) + "\n";
        s += " Head Hydrogen ID    : " + Int(f.headHydrogen) + "\n";
        s += " Component Probability  : " + Percent(f.probability) + " (%)\n";
        s += "\n";
    }
    s += "\n" + kDashes + "\n";
    s += std::string(33, ' ') + "Start Dendrimer Building";
    s += "\n" + kDashes + "\n";
    Put(s);
}

void CLogOut::logDendronChoice(const CDenInput& input, int generation, int kind)
{
    const CDenDendron& d = input.dendrons[kind];
    Put((generation == 0 ? "\n== " : "\n\n== ") + Int(generation + 1) + Ordinal(generation + 1) +
        " Generation Dendron : " + molrec::FileStem(LogText(d.filePath)) + "  >>" +
        "  Apperance Probability : " + Percent(d.probability) + " (%) ==\n");
}

void CLogOut::logConnectionCount(int count)
{
    Put("     * Total Number of Connections : " + Int(count) + "\n     * Connection Point(Weight) : ");
}

void CLogOut::logConnectionPoint(int candidate, double weight)
{
    Put(Int(candidate + 1) + "(" + molrec::FormatReal(weight) + ") ");
}

void CLogOut::logSurfaceStart()
{
    Put("\n\n" + kStars + "\n" + std::string(35, ' ') + "Start Surface Building\n" + kStars + "\n");
}

void CLogOut::logSurfaceMolecule(const CDenInput& input, int point, int kind)
{
    Put((point == 0 ? "\n== " : "\n\n== ") + Int(point + 1) + Ordinal(point + 1) +
        " Surface molecule : " + molrec::FileStem(LogText(input.surfaces[kind].filePath)) + "  >>");
}

void CLogOut::logSurfaceEnd()
{
    Put("\n\n" + kStars + "\n" + std::string(35, ' ') + "End Surface Building\n" + kStars + "\n");
}

void CLogOut::writeEndBlock()
{
    Put("\n\n" + kDashes + "\n" + std::string(35, ' ') + "End Dendrimer Building\n" + kDashes + "\n" +
        "\n\nEnd Time : " + DateAndTime(m_now()) + "\n");
}

} // namespace velt::arborgen
