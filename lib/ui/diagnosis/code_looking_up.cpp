// The "looking this code up" row.
#include "lib/ui/diagnosis/code_looking_up.h"

#include "lib/controller/code_set.h"
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/diagnosis/code_lookup.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/notifier.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <memory>
#include <utility>

namespace mer {

namespace {

// The controller's set of codes seen as a toolkit listenable; safe to drop
// after the controller is gone.
class LookingUpListenable final : public tk::Listenable {
public:
    // The set's lifetime is held weakly, so this object can notice its end without prolonging it.
    // set_ may be used only after alive_ has been checked.
    explicit LookingUpListenable(DiagnosisFacade& app) : set_(&app.codesLookingUp()), alive_(set_->lifetime()) {}
    tk::ListenerId addListener(std::function<void()> fn) override {
        // Once the set is gone there is nothing left to follow: fn is dropped and 0 is returned as
        // the id.
        return alive_.expired() ? 0 : set_->addListener(std::move(fn));
    }
    void removeListener(tk::ListenerId id) override {
        // The widget may be taken down after the controller, and then there is no set left to
        // remove the listener from.
        if (!alive_.expired()) set_->removeListener(id);
    }

private:
    NotifiedSet* set_;
    std::weak_ptr<const void> alive_;
};

}  // namespace

tk::WidgetPtr CodeLookingUp::build(tk::BuildContext& context) const {
    DiagnosisFacade& app = AppScope::read<DiagnosisFacade>(context);
    // The set is asked by this key, not by the code as it was passed in.
    const QString key = codeLookupKey(args.code);
    NotifiedSet* codes = &app.codesLookingUp();
    // The builder captures key by value because it runs again after this call has returned.
    return tk::ListenableBuilder(
        {.listenable = std::make_shared<LookingUpListenable>(app),
         .builder = [codes, key](tk::BuildContext& ctx, const tk::WidgetPtr&) -> tk::WidgetPtr {
             // A code outside the set gives an empty box, while the listening goes on, so the row
             // can still appear later.
             if (!codes->contains(key)) return tk::SizedBox::shrink();
             const tk::ThemeData& theme = tk::Theme::of(ctx);
             return tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                             .spacing = 6,
                             .children = {tk::Icon(merIcon(glyph::search), {.size = 16, .color = theme.colorScheme.primary}),
                                          tk::Flexible({.child = tk::Text(L10nX::l(ctx).codeAiLooking(),
                                                                          {.style = theme.textTheme.bodySmall,
                                                                           .key = tk::Key("code-looking-up")})})}});
         }});
}

}  // namespace mer
