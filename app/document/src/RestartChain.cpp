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

        if (!firstRun_) {
            if (self->simExists && self->rstExists) {
                if (!later) {
                    status_ = kStop;
                    message_ = ZepText(kMsgAlreadyDone, {current, current});
                } else {
                    firstRun_ = later;
                }
            } else if (self->simExists != self->rstExists && status_ == kRun) {
                status_ = kStop;
                message_ = ZepText(kMsgIncomplete, {current, current});
            }
        }
        if (!self->zepExists) {
            if (!firstRun_) {
                status_ = kStop;
                message_ = ZepText(kMsgInputMissing, {current});
            }
            break;
        }
        // An input that cannot be read cannot run either; a stored name
        // that is no plain file name would lead the walk out of the folder.
        CString previous;
        if (CZepDoc::ReadPreviousRunName(inFolder + current + zepTail, previous) != 0) {
            status_ = kStop;
            message_ = ZepText(kMsgInputMissing, {current});
            break;
        }
        if (!previous.IsEmpty() && !CZepDoc::IsPlainRunName(previous)) {
            status_ = kStop;
            message_ = ZepText(kMsgInputMissing, {previous});
            break;
        }
        current = previous;
    }

    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
        nodes_.push_back(std::move(*it));
    if (!firstRun_ && status_ != kStop && !nodes_.empty())
        firstRun_ = nodes_.front().get();

    int firstIndex = static_cast<int>(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        allNames_.push_back(nodes_[i]->name);
        if (nodes_[i].get() == firstRun_)
            firstIndex = static_cast<int>(i);
    }
    for (std::size_t i = static_cast<std::size_t>(firstIndex); i < nodes_.size(); ++i)
        runNames_.push_back(nodes_[i]->name);
    runCount = static_cast<int>(runNames_.size());
    if (firstRun_ && count > runCount && firstIndex > 0)
        baseName_ = nodes_[static_cast<std::size_t>(firstIndex) - 1]->name;
}

const CString* RestartChain::GetRunList(int& status, CString& message) const
{
    status = status_;
    message = message_;
    return runNames_.empty() ? nullptr : runNames_.data();
}

const RestartChain::Node* RestartChain::GetNode(int index) const
{
    if (index < 0 || index >= static_cast<int>(nodes_.size()))
        return nullptr;
    return nodes_[static_cast<std::size_t>(index)].get();
}

} // namespace velt::doc
