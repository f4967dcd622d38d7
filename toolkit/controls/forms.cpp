/*
 * Keeps a form's fields as a map of callbacks and runs checking, saving and resetting over them.
 * Fields join with attach() and leave with detach(), using the id they were given. The form's
 * build wraps its child in a FormScope that carries the state, which is how Form::of() finds it
 * from below. A text field puts a TextField inside a FormField, so typed text goes to didChange()
 * and becomes the value the form later checks and saves.
 */
#include "toolkit/controls/forms.h"

namespace tk {

bool FormState::validate() {
    bool ok = true;
    // The loop runs over a copy, so a callback that attaches or detaches a field does not change
    // the map being iterated. A field that joins meanwhile waits for the next call.
    auto copy = fields_;
    for (auto& [id, f] : copy)
        if (f.validate && !f.validate()) ok = false;
    return ok;
}

void FormState::save() {
    auto copy = fields_;
    for (auto& [id, f] : copy)
        if (f.save) f.save();
}

void FormState::reset() {
    auto copy = fields_;
    for (auto& [id, f] : copy)
        if (f.reset) f.reset();
}

int FormState::attach(Field f) {
    // Ids count up from 1 and are not handed out again, so detaching with an old id cannot remove
    // a later field.
    fields_[next_] = std::move(f);
    return next_++;
}

void FormState::detach(int id) { fields_.erase(id); }

std::unique_ptr<StateBase> Form::createState() const { return std::make_unique<FormState>(); }

FormState* Form::of(BuildContext& context) {
    const auto* f = context.dependOn<FormScope>();
    return f ? f->state : nullptr;
}

WidgetPtr FormState::build(BuildContext&) {
    const auto& a = widget().args;
    return FormScope(this, a.autovalidateMode, a.onChanged, a.child);
}

namespace {
class TextFormFieldState : public State<TextFormField> {
public:
    void initState() override {
        ctl_ = widget().args.controller ? widget().args.controller
                                        : std::make_shared<TextEditingController>(widget().args.initialValue);
        // With a given controller, its text at this moment is the field's first value, and
        // args.initialValue is not used.
        initial_ = ctl_->text();
    }
    void didUpdateWidget(const TextFormField& old) override {
        // A rebuild without a controller keeps the current one, and the typed text with it.
        if (widget().args.controller && widget().args.controller != old.args.controller) ctl_ = widget().args.controller;
    }
    WidgetPtr build(BuildContext&) override {
        const auto& a = widget().args;
        auto ctl = ctl_;
        return FormField<QString>(
            {.initialValue = initial_,
             .validator = a.validator,
             .onSaved = a.onSaved,
             .builder = [a, ctl](BuildContext&, FormFieldState<QString>& field) -> WidgetPtr {
                 if (!field.onReset) field.onReset = [ctl](const QString& v) { ctl->setText(v); };
                 FormFieldState<QString>* f = &field;
                 auto changed = a.onChanged;
                 return TextField({.controller = ctl,
                                   .decoration = {.labelText = a.label,
                                                  .hintText = a.hint,
                                                  .helperText = a.helper,
                                                  .errorText = field.errorText(),
                                                  .prefixIcon = a.prefixIcon,
                                                  .suffixIcon = a.suffixIcon},
                                   .keyboardType = a.keyboardType,
                                   .obscureText = a.obscureText,
                                   .enabled = a.enabled,
                                   .maxLines = a.maxLines,
                                   .minLines = a.minLines,
                                   .inputFormatters = a.inputFormatters,
                                   .onChanged = [f, changed](const QString& v) {
                                       // The field takes the value before the caller hears of it,
                                       // so an onChanged that validates the form checks the new
                                       // text.
                                       f->didChange(v);
                                       if (changed) changed(v);
                                   },
                                   .onSubmitted = a.onSubmitted});
             },
             .autovalidateMode = a.autovalidateMode,
             .enabled = a.enabled});
    }

private:
    std::shared_ptr<TextEditingController> ctl_;
    QString initial_;  // what reset() goes back to
};
}  // namespace

std::unique_ptr<StateBase> TextFormField::createState() const { return std::make_unique<TextFormFieldState>(); }

}  // namespace tk
