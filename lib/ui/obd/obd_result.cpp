#include "lib/ui/obd/obd_result.h"

namespace mer {

std::vector<tk::WidgetPtr> obdResult(tk::BuildContext&, const ObdResultArgs& args) {
    std::vector<tk::WidgetPtr> out;
    if (!args.scan) return out;
    for (const auto& code : args.scan->codes) out.push_back(tk::Text(code.code, {.key = tk::Key("obd-code-" + code.code)}));
    return out;
}

}  // namespace mer
