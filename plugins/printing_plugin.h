#pragma once
// Shares PDF documents and draws their pages for preview.
#include "plugins/channel_plugin.h"

namespace plugins {

class PrintingPlugin : public ChannelPlugin {
public:
    static constexpr const char* kChannel = "mervane/printing";
    PrintingPlugin();
};

}  // namespace plugins
