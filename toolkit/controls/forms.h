#pragma once
// Forms: fields with validators that a form checks together.
//
//   tk::FormKey form;                                     // a member of the screen's state
//   tk::Form({.child = tk::Column({.children = {
//       tk::TextFormField({.label = "Name", .validator = [](const QString& v) {
//           return v.isEmpty() ? std::optional<QString>("Required") : std::nullopt; }}),
//   }}), .key = form});
//   ... if (form.currentState()->validate()) form.currentState()->save();
#include "toolkit/text_field.h"
#include "toolkit/widgets.h"

#include <map>

namespace tk {

enum class AutovalidateMode { disabled, always, onUserInteraction };

class FormState;

// The key that gives a form's state (validate, save, reset).
using FormKey = StateKey<FormState>;

class Form : public StatefulWidget {
public:
    struct Args {
        AutovalidateMode autovalidateMode = AutovalidateMode::disabled;
        VoidCallback onChanged;  // any field of the form changed
        WidgetPtr child;
        Key key;
    };
    explicit Form(Args a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    // The nearest form's state, or null; the caller depends on the form.
    static FormState* of(BuildContext& context);
    Args args;
};

// Reaches every field of one form.
class FormState : public State<Form> {
public:
    struct Field {
        std::function<bool()> validate;  // shows the error; true when valid
        std::function<void()> save;
        std::function<void()> reset;
    };
    WidgetPtr build(BuildContext&) override;
    // Checks every field (all of them, so that every error shows); true when all pass.
    bool validate();
    // Hands every field's value to its onSaved.
    void save();
    // Puts every field back to its first value and clears the errors.
    void reset();
    int fieldCount() const { return int(fields_.size()); }

    int attach(Field f);
    void detach(int id);

private:
    std::map<int, Field> fields_;  // in the order they joined
    int next_ = 1;
};

// What a form hands down to its fields.
class FormScope : public InheritedWidget {
public:
    FormScope(FormState* state, AutovalidateMode mode, VoidCallback onChanged, WidgetPtr child)
        : InheritedWidget({}, std::move(child)), state(state), mode(mode), onChanged(std::move(onChanged)) {}
    bool updateShouldNotify(const InheritedWidget& old) const override {
        const auto& o = static_cast<const FormScope&>(old);
        return o.state != state || o.mode != mode;
    }
    FormState* state;
    AutovalidateMode mode;
    VoidCallback onChanged;
};

template <typename T>
using Validator = std::function<std::optional<QString>(const T&)>;

template <typename T>
class FormFieldState;

template <typename T>
struct FormFieldArgs {
    T initialValue{};
    Validator<T> validator;
    std::function<void(const T&)> onSaved;
    std::function<WidgetPtr(BuildContext&, FormFieldState<T>&)> builder;
    AutovalidateMode autovalidateMode = AutovalidateMode::disabled;
    bool enabled = true;
    Key key;
};

// A value with a validator, registered with the form above it.
template <typename T>
class FormField : public StatefulWidget {
public:
    explicit FormField(FormFieldArgs<T> a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override { return std::make_unique<FormFieldState<T>>(); }
    FormFieldArgs<T> args;
};

template <typename T>
class FormFieldState : public State<FormField<T>> {
public:
    const T& value() const { return value_; }
    const std::optional<QString>& errorText() const { return error_; }
    bool hasError() const { return bool(error_); }
    // A new value from the user (checked again when the field or form says so).
    void didChange(T v) {
        this->setState([&] {
            value_ = std::move(v);
            touched_ = true;
            if (autovalidate()) check();
        });
        if (const auto* f = this->context().template read<FormScope>(); f && f->onChanged) f->onChanged();
    }
    // Sets the value without counting as the user's change.
    void setValue(T v) { this->setState([&] { value_ = std::move(v); }); }
    bool validate() {
        this->setState([&] { check(); });
        return !error_;
    }
    void save() {
        if (this->widget().args.onSaved) this->widget().args.onSaved(value_);
    }
    void reset() {
        this->setState([&] {
            value_ = this->widget().args.initialValue;
            error_.reset();
            touched_ = false;
        });
        if (onReset) onReset(value_);
    }
    std::function<void(const T&)> onReset;  // a field with its own controller follows

    void initState() override { value_ = this->widget().args.initialValue; }
    void didChangeDependencies() override {
        FormState* c = Form::of(this->context());
        if (c != controller_) {
            detach();
            controller_ = c;
            if (c)
                id_ = c->attach({[this] { return validate(); }, [this] { save(); }, [this] { reset(); }});
        }
        const auto* f = this->context().template read<FormScope>();
        formMode_ = f ? f->mode : AutovalidateMode::disabled;
    }
    void dispose() override { detach(); }
    WidgetPtr build(BuildContext& ctx) override {
        if (this->widget().args.autovalidateMode == AutovalidateMode::always || formMode_ == AutovalidateMode::always) check();
        return this->widget().args.builder(ctx, *this);
    }

private:
    bool autovalidate() const {
        const auto m = this->widget().args.autovalidateMode;
        return m == AutovalidateMode::always || formMode_ == AutovalidateMode::always ||
               ((m == AutovalidateMode::onUserInteraction || formMode_ == AutovalidateMode::onUserInteraction) && touched_);
    }
    void check() {
        error_.reset();
        if (this->widget().args.enabled && this->widget().args.validator) error_ = this->widget().args.validator(value_);
    }
    void detach() {
        if (controller_) controller_->detach(id_);
        controller_ = nullptr;
    }
    T value_{};
    std::optional<QString> error_;
    bool touched_ = false;
    FormState* controller_ = nullptr;
    int id_ = 0;
    AutovalidateMode formMode_ = AutovalidateMode::disabled;
};

struct TextFormFieldArgs {
    std::shared_ptr<TextEditingController> controller;  // the field keeps its own when none
    QString initialValue;
    QString label;
    QString hint;
    QString helper;
    Validator<QString> validator;
    std::function<void(const QString&)> onSaved;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSubmitted;
    AutovalidateMode autovalidateMode = AutovalidateMode::disabled;
    TextInputType keyboardType = TextInputType::text;
    std::vector<FormatterPtr> inputFormatters;
    bool obscureText = false;
    bool enabled = true;
    int maxLines = 1;
    int minLines = 0;  // as TextFieldArgs::minLines
    WidgetPtr prefixIcon, suffixIcon;
    Key key;
};

// A text field in a form: its validator's message shows under it.
class TextFormField : public StatefulWidget {
public:
    explicit TextFormField(TextFormFieldArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    TextFormFieldArgs args;
};

}  // namespace tk
