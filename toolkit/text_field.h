#pragma once
// Text input: the controller (text and selection), input formatters, focus,
// and the text field with its label, helper and error text.
#include "toolkit/focus.h"
#include "toolkit/widgets.h"

#include <QRegularExpression>

namespace tk {

// Offsets in UTF-16 code units; -1 when there is no selection.
struct TextSelection {
    int baseOffset = -1;
    int extentOffset = -1;
    static TextSelection collapsed(int offset) { return {offset, offset}; }
    bool isValid() const { return baseOffset >= 0 && extentOffset >= 0; }
    bool isCollapsed() const { return baseOffset == extentOffset; }
    int start() const { return std::min(baseOffset, extentOffset); }
    int end() const { return std::max(baseOffset, extentOffset); }
    bool operator==(const TextSelection&) const = default;
};

struct TextEditingValue {
    QString text;
    TextSelection selection;
    bool operator==(const TextEditingValue&) const = default;
};

// The text of a field and its selection; notifies on every change.
class TextEditingController : public ChangeNotifier {
public:
    explicit TextEditingController(QString text = {});
    const QString& text() const { return value_.text; }
    // Sets the text with the cursor at its end.
    void setText(const QString& text);
    const TextSelection& selection() const { return value_.selection; }
    // Clamped to the text.
    void setSelection(TextSelection s);
    const TextEditingValue& value() const { return value_; }
    void setValue(TextEditingValue v);
    void clear() { setText(QString()); }

private:
    TextEditingValue value_;
};

// Rewrites what the user typed before it reaches the controller.
class TextInputFormatter {
public:
    virtual ~TextInputFormatter();
    virtual TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const = 0;
};
using FormatterPtr = std::shared_ptr<const TextInputFormatter>;

namespace formatters {
// Keeps only the parts of the text that match `pattern`.
FormatterPtr allow(const QRegularExpression& pattern);
// Replaces the parts that match `pattern` by `replacement` (removes them by default).
FormatterPtr deny(const QRegularExpression& pattern, const QString& replacement = {});
FormatterPtr digitsOnly();
// At most `max` characters (a surrogate pair is never split): a longer paste is cut.
FormatterPtr lengthLimit(int max);
FormatterPtr fromFunction(std::function<TextEditingValue(const TextEditingValue& oldValue, const TextEditingValue& newValue)> fn);
}  // namespace formatters

enum class TextInputType { text, multiline, number, numberDecimal, phone, emailAddress, url, name };
enum class TextInputAction { done, next, go, search, send, newline };

struct InputDecoration {
    QString labelText;
    QString hintText;
    QString helperText;
    std::optional<QString> errorText;
    WidgetPtr prefixIcon;
    WidgetPtr suffixIcon;
    bool filled = false;
    std::optional<Color> fillColor;
    bool border = true;
};

struct TextFieldArgs {
    std::shared_ptr<TextEditingController> controller;  // the field keeps its own when none
    std::shared_ptr<FocusNode> focusNode;
    InputDecoration decoration;
    TextInputType keyboardType = TextInputType::text;
    TextInputAction textInputAction = TextInputAction::done;
    TextStyle style;
    TextAlign textAlign = TextAlign::start;
    std::optional<TextDirection> textDirection;
    bool obscureText = false;
    bool autocorrect = true;
    bool enableSuggestions = true;
    bool enabled = true;
    bool readOnly = false;
    bool autofocus = false;
    int maxLines = 1;  // 0: as many as typed
    // A field of several lines (maxLines other than 1) is at first this many
    // lines high and grows with its text up to maxLines, then scrolls. 0: it
    // is always maxLines high (three lines when maxLines is 0).
    int minLines = 0;
    std::optional<int> maxLength;
    // Whether what the user types here is input the route keeps: a back
    // action (Escape, the barrier, a drag, the back arrow) on a route whose
    // kept fields hold other text than before their first edit asks first
    // (Navigator::setTypedInputGuard). A search field (keyboard action
    // "search") never counts.
    bool keepsInput = true;
    std::vector<FormatterPtr> inputFormatters;
    QStringList autofillHints;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSubmitted;
    VoidCallback onTap;
    Key key;
};

// The editable line the renderer shows as a line edit. Edits from the user
// go through userEdited(), which applies the formatters.
class EditableText : public RenderWidget {
public:
    explicit EditableText(TextFieldArgs a) : RenderWidget(a.key), args(std::move(a)) {}
    void addDependencies(Element& e) const override;
    bool sameRender(const RenderWidget& old) const override;
    FocusNode* focusNode() const override { return args.enabled ? args.focusNode.get() : nullptr; }
    TapTarget tapTarget() const override;
    void describe(SemanticsData& s) const override;

    // A change made by the user at `at` (the element that shows this
    // field): formatted, stored, noted with the route, then onChanged.
    void userEdited(const Element& at, TextEditingValue proposed) const;
    void submitted() const;
    TextFieldArgs args;  // controller and focus node are always set
};

// A text field with a label, a hint, a helper or error text and icons.
class TextField : public StatefulWidget {
public:
    explicit TextField(TextFieldArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    void describe(SemanticsData& s) const override;
    TextFieldArgs args;
};

}  // namespace tk
