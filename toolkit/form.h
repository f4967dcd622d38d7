#pragma once
// A form: text fields that are checked together when the user submits, and
// whose values are saved together. Reach the form through its key:
//
//   tk::FormKey form;                                     // a member of the screen's state
//   tk::Form({.child = tk::Column({.children = {
//                 tk::TextFormField({.field = {.decoration = {.labelText = l.fieldPassword()},
//                                              .obscureText = true, .key = "account-password"},
//                                    .validator = [l](const QString& v) -> std::optional<QString> {
//                                        if (v.size() < 8) return l.validationPassword();
//                                        return std::nullopt;
//                                    }})}}),
//             .key = form});
//   if (form.currentState()->validate()) form.currentState()->save();
#include "toolkit/text_field.h"

namespace tk {

class FormState;
class TextFormFieldState;

// The key that gives a form's state (validate, save, reset).
using FormKey = StateKey<FormState>;

struct FormArgs {
    WidgetPtr child;
    VoidCallback onChanged;  // any field of the form changed
    Key key;
};

class Form : public StatefulWidget {
public:
    explicit Form(FormArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    FormArgs args;
};

class FormState : public State<Form> {
public:
    WidgetPtr build(BuildContext&) override { return widget().args.child; }
    // Checks every field and shows their errors; true when none has one.
    bool validate();
    // Hands every field's value to its onSaved.
    void save();
    // Puts every field back to its first text and clears the errors.
    void reset();

private:
    friend class TextFormFieldState;
    void add(TextFormFieldState* f) { fields_.push_back(f); }
    void remove(TextFormFieldState* f) { fields_.erase(std::remove(fields_.begin(), fields_.end(), f), fields_.end()); }
    std::vector<TextFormFieldState*> fields_;  // in the order they joined
};

struct TextFormFieldArgs {
    TextFieldArgs field;  // its errorText is the validator's
    std::function<std::optional<QString>(const QString&)> validator;
    std::function<void(const QString&)> onSaved;
    Key key;
};

// A text field of a form: checked by validate(), saved by save().
class TextFormField : public StatefulWidget {
public:
    explicit TextFormField(TextFormFieldArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    TextFormFieldArgs args;
};

class TextFormFieldState : public State<TextFormField> {
public:
    void initState() override;
    void didChangeDependencies() override;
    void dispose() override;
    WidgetPtr build(BuildContext& context) override;

    // Runs the validator and shows its answer; true when there is no error.
    bool validate();
    void save();
    void reset();
    const std::optional<QString>& error() const { return error_; }
    TextEditingController& controller() const;

private:
    FormState* form_ = nullptr;
    std::shared_ptr<TextEditingController> own_;
    QString initial_;
    std::optional<QString> error_;
};

}  // namespace tk
