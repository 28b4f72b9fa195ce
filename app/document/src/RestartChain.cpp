#include "VeltDocument/RestartChain.h"

#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/ZepText.h"

#include "platform/File.h"

#include <sys/stat.h>

namespace velt::doc {

namespace {

int FileExists(const CString& path)
{
    struct stat st { };
    return ::stat(platform::ToNativePath(path.str()).c_str(), &st) == 0 ? 1 : 0;
}

} // namespace

RestartChain::RestartChain(CString path, CString name, CString zepTail, CString folder, CString simTail,
                           CString rstTail)
{
    const int keep = path.GetLength() - (name.GetLength() + zepTail.GetLength());
    const CString inFolder = keep > 0 ? path.Left(keep) : CString();
    const CString outFolder = folder + "/";

    // Collected newest first; reversed at the end.
    std::vector<std::unique_ptr<Node>> collected;
    CString current = name;
    while (!current.IsEmpty()) {
        bool seen = false;
        for (const auto& n : collected)
            seen = seen || n->name.CompareNoCase(current) == 0;
        if (seen)
            break;
        auto node = std::make_unique<Node>();
        node->name = current;
        node->zepExists = FileExists(inFolder + current + zepTail);
        node->simExists = FileExists(outFolder + current + simTail);
        node->rstExists = FileExists(outFolder + current + rstTail);
        Node* later = collected.empty() ? nullptr : collected.back().get();
        node->next = later;
        Node* self = node.get();
        collected.push_back(std::move(node));
        ++count;

        if (!m_firstRun) {
            if (self->simExists && self->rstExists) {
                if (!later) {
                    m_status = kStop;
                    m_message = ZepText(kMsgAlreadyDone, {current, current});
                } else {
                    m_firstRun = later;
                }
            } else if (self->simExists != self->rstExists && m_status == kRun) {
                m_status = kStop;
                m_message = ZepText(kMsgIncomplete, {current, current});
            }
        }
        if (!self->zepExists) {
            if (!m_firstRun) {
                m_status = kStop;
                m_message = ZepText(kMsgInputMissing, {current});
            }
            break;
        }
        // An input that cannot be read cannot run either; a stored name
        // that is no plain file name would lead the walk out of the folder.
        CString previous;
        if (CZepDoc::ReadPreviousRunName(inFolder + current + zepTail, previous) != 0) {
            m_status = kStop;
            m_message = ZepText(kMsgInputMissing, {current});
            break;
        }
        if (!previous.IsEmpty() && !CZepDoc::IsPlainRunName(previous)) {
            m_status = kStop;
            m_message = ZepText(kMsgInputMissing, {previous});
            break;
        }
        current = previous;
    }

    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
        m_nodes.push_back(std::move(*it));
    if (!m_firstRun && m_status != kStop && !m_nodes.empty())
        m_firstRun = m_nodes.front().get();

    int firstIndex = static_cast<int>(m_nodes.size());
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        m_allNames.push_back(m_nodes[i]->name);
        if (m_nodes[i].get() == m_firstRun)
            firstIndex = static_cast<int>(i);
    }
    for (std::size_t i = static_cast<std::size_t>(firstIndex); i < m_nodes.size(); ++i)
        m_runNames.push_back(m_nodes[i]->name);
    runCount = static_cast<int>(m_runNames.size());
    if (m_firstRun && count > runCount && firstIndex > 0)
        m_baseName = m_nodes[static_cast<std::size_t>(firstIndex) - 1]->name;
}

const CString* RestartChain::GetRunList(int& status, CString& message) const
{
    status = m_status;
    message = m_message;
    return m_runNames.empty() ? nullptr : m_runNames.data();
}

const RestartChain::Node* RestartChain::GetNode(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_nodes.size()))
        return nullptr;
    return m_nodes[static_cast<std::size_t>(index)].get();
}

} // namespace velt::doc
