/*
 * Fields add themselves to the nearest form state above them, if there is one, in
 * didChangeDependencies and leave it in dispose, so the form's list of raw pointers follows the
 * mounted fields. The form's validate, save and reset walk that list in joining order and call the
 * same step on each field. A field reads its text from one controller, the caller's or one it
 * makes in initState, and shows a failed check by rebuilding with error_ in the decoration.
 */
#include "toolkit/form.h"

#include <algorithm>

namespace tk {

std::unique_ptr<StateBase> Form::createState() const { return std::make_unique<FormState>(); }

bool FormState::validate() {
    bool ok = true;
    // A copy, since a validator may run code that adds or removes fields.
    auto fields = fields_;
    for (auto* f : fields) ok = f->validate() && ok;  // every field shows its error
    return ok;
}

void FormState::save() {
    auto fields = fields_;
    for (auto* f : fields) f->save();
}

void FormState::reset() {
    auto fields = fields_;
    for (auto* f : fields) f->reset();
}

std::unique_ptr<StateBase> TextFormField::createState() const { return std::make_unique<TextFormFieldState>(); }

void TextFormFieldState::initState() {
    if (!widget().args.field.controller) own_ = std::make_shared<TextEditingController>();
    initial_ = controller().text();
}

void TextFormFieldState::didChangeDependencies() {
    auto* form = context().findAncestorState<FormState>();
    if (form == form_) return;
    if (form_) form_->remove(this);
    form_ = form;
    if (form_) form_->add(this);
}

void TextFormFieldState::dispose() {
    if (form_) form_->remove(this);
    form_ = nullptr;
}

TextEditingController& TextFormFieldState::controller() const {
    return widget().args.field.controller ? *widget().args.field.controller : *own_;
}

WidgetPtr TextFormFieldState::build(BuildContext&) {
    TextFieldArgs a = widget().args.field;
    if (!a.controller) a.controller = own_;
    a.decoration.errorText = error_;
    auto onChanged = a.onChanged;
    auto token = this->token();
    a.onChanged = [this, token, onChanged](const QString& v) {
        if (onChanged) onChanged(v);
        // The caller's onChanged may have ended this state, so form_ is read only while the token
        // is alive.
        if (!token) return;
        if (form_ && form_->widget().args.onChanged) form_->widget().args.onChanged();
    };
    return TextField(std::move(a));
}

bool TextFormFieldState::validate() {
    std::optional<QString> e;
    if (widget().args.validator) e = widget().args.validator(controller().text());
    if (e != error_) setState([&] { error_ = e; });
    return !e.has_value();
}

void TextFormFieldState::save() {
    if (widget().args.onSaved) widget().args.onSaved(controller().text());
}

void TextFormFieldState::reset() {
    controller().setText(initial_);
    setState([this] { error_.reset(); });
}

}  // namespace tk
