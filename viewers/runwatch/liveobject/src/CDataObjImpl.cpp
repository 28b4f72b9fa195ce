#include "live/CDataObjImpl.h"

namespace velt::live {

CDataObjImpl::CDataObjImpl(std::unique_ptr<ILiveWindow> window) : window_(std::move(window))
{
}

CDataObjImpl::~CDataObjImpl() = default;

platform::HRESULT CDataObjImpl::SetData(const std::string& format, platform::Medium medium,
                                        std::span<const std::uint8_t> bytes)
{
    if (format != kLiveBlockFormat || medium != platform::Medium::Memory || !window_)
        return platform::DV_E_FORMATETC;
    LiveLayout layout;
    try {
        layout = CheckLiveBlock(bytes);
    } catch (const LiveBlockError&) {
        return platform::DV_E_FORMATETC;
    }
    window_->Read(bytes, layout);
    window_->Build();
    if (!window_->IsCreated())
        window_->Create();
    window_->Show();
    return platform::S_OK;
}

} // namespace velt::live
