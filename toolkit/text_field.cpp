/*
 * Carries text from a user's edit to the controller and back to the screen. An edit enters through
 * EditableText::userEdited, runs through the formatters in their order and then the length limit,
 * and lands in the controller, which clamps the selection and notifies its listeners.
 * TextFieldState supplies a controller and focus node where the caller gave none and builds the
 * decorated box around the EditableText. Both widgets share the same controller and node, so those
 * must exist before the first build. Text set by code through the controller skips the formatters.
 */
#include "toolkit/text_field.h"

#include "toolkit/navigator.h"

#include "toolkit/theme.h"

namespace tk {

TextEditingController::TextEditingController(QString text) {
    // The length is read before the move on the next line, which may leave `text` empty.
    value_.selection = TextSelection::collapsed(int(text.size()));
    value_.text = std::move(text);
}

void TextEditingController::setText(const QString& text) {
    setValue({text, TextSelection::collapsed(int(text.size()))});
}

void TextEditingController::setSelection(TextSelection s) {
    TextEditingValue v = value_;
    v.selection = s;
    setValue(std::move(v));
}

// All changes after construction pass through here, so a valid selection never points past the
// text: offset 7 in "abc" becomes 3. A selection of -1 (none) is kept as it is.
void TextEditingController::setValue(TextEditingValue v) {
    const int n = int(v.text.size());
    if (v.selection.isValid()) {
        v.selection.baseOffset = std::clamp(v.selection.baseOffset, 0, n);
        v.selection.extentOffset = std::clamp(v.selection.extentOffset, 0, n);
    }
    // Setting an equal value is silent, so a listener that writes the same value back does not
    // loop.
    if (v == value_) return;
    value_ = std::move(v);
    notifyListeners();
}

TextInputFormatter::~TextInputFormatter() = default;

namespace text_field_impl {

// Builds the output piece by piece and records for each input offset where it ends up, so the
// cursor can follow its text. With digits allowed, "a1b2" becomes "12", and a cursor at 3 (before
// the 2) moves to 1.
class Filter : public TextInputFormatter {
public:
    Filter(QRegularExpression re, bool allow, QString replacement)
        : re_(std::move(re)), allow_(allow), replacement_(std::move(replacement)) {}
    TextEditingValue formatEditUpdate(const TextEditingValue&, const TextEditingValue& nv) const override {
        const QString& t = nv.text;
        QString out;
        // One slot more than there are characters, since a cursor may stand after the last one.
        std::vector<int> map(std::size_t(t.size()) + 1, 0);
        int pos = 0;
        auto keep = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                map[std::size_t(i)] = int(out.size());
                out.append(t[i]);
            }
        };
        // All offsets of a dropped part map to the place before `insert`. Replacing "," by "--" in
        // "a,b" keeps a cursor at 1 and moves one at 2 to 3.
        auto drop = [&](int from, int to, const QString& insert) {
            for (int i = from; i < to; ++i) map[std::size_t(i)] = int(out.size());
            out.append(insert);
        };
        auto it = re_.globalMatch(t);
        while (it.hasNext()) {
            auto m = it.next();
            // A pattern such as "x*" also matches nothing at all; without this skip, deny would
            // insert its replacement at each such empty match.
            if (m.capturedLength() == 0) continue;
            const int s = int(m.capturedStart()), e = int(m.capturedEnd());
            if (allow_) {
                drop(pos, s, {});
                keep(s, e);
            } else {
                keep(pos, s);
                drop(s, e, replacement_);
            }
            pos = e;
        }
        // The text after the last match, or the whole text when nothing matched: dropped by allow,
        // kept by deny.
        if (allow_) {
            drop(pos, int(t.size()), {});
        } else {
            keep(pos, int(t.size()));
        }
        // Neither lambda writes the end slot, so it is set once the output is complete.
        map[std::size_t(t.size())] = int(out.size());
        TextEditingValue r{out, nv.selection};
        if (nv.selection.isValid()) {
            r.selection.baseOffset = map[std::size_t(std::clamp(nv.selection.baseOffset, 0, int(t.size())))];
            r.selection.extentOffset = map[std::size_t(std::clamp(nv.selection.extentOffset, 0, int(t.size())))];
        }
        return r;
    }

private:
    QRegularExpression re_;
    bool allow_;
    QString replacement_;
};

class LengthLimit : public TextInputFormatter {
public:
    explicit LengthLimit(int max) : max_(max) {}
    TextEditingValue formatEditUpdate(const TextEditingValue& ov, const TextEditingValue& nv) const override {
        // A negative limit means none. Deletions pass here too, as long as the result fits.
        if (max_ < 0 || countChars(nv.text) <= max_) return nv;
        // Typing at the limit changes nothing; a longer paste is cut.
        if (countChars(ov.text) == max_ && ov.selection.isCollapsed()) return ov;
        QString cut;
        int chars = 0;
        // Counts characters but copies code units: with a limit of 3, "ab" plus a surrogate pair
        // plus "c" is cut after the pair, at 4 units, and a cursor at 5 then moves to 4.
        for (int i = 0; i < nv.text.size() && chars < max_; ++i, ++chars) {
            cut.append(nv.text[i]);
            if (nv.text[i].isHighSurrogate() && i + 1 < nv.text.size()) cut.append(nv.text[++i]);
        }
        TextEditingValue r{cut, nv.selection};
        const int n = int(cut.size());
        if (r.selection.isValid()) {
            r.selection.baseOffset = std::min(r.selection.baseOffset, n);
            r.selection.extentOffset = std::min(r.selection.extentOffset, n);
        }
        return r;
    }

private:
    // A surrogate pair counts as one; a high surrogate at the very end still counts as one.
    static int countChars(const QString& s) {
        int n = 0;
        for (int i = 0; i < s.size(); ++i, ++n)
            if (s[i].isHighSurrogate() && i + 1 < s.size()) ++i;
        return n;
    }
    int max_;
};

class FunctionFormatter : public TextInputFormatter {
public:
    explicit FunctionFormatter(std::function<TextEditingValue(const TextEditingValue&, const TextEditingValue&)> fn)
        : fn_(std::move(fn)) {}
    TextEditingValue formatEditUpdate(const TextEditingValue& ov, const TextEditingValue& nv) const override {
        // `fn_` must hold a function: calling an empty one throws std::bad_function_call.
        return fn_(ov, nv);
    }

private:
    std::function<TextEditingValue(const TextEditingValue&, const TextEditingValue&)> fn_;
};

}  // namespace text_field_impl

FormatterPtr formatters::allow(const QRegularExpression& pattern) {
    return std::make_shared<text_field_impl::Filter>(pattern, true, QString());
}
FormatterPtr formatters::deny(const QRegularExpression& pattern, const QString& replacement) {
    return std::make_shared<text_field_impl::Filter>(pattern, false, replacement);
}
// Each match is a single ASCII digit, and the filter joins them: "12-3" gives "123".
FormatterPtr formatters::digitsOnly() { return allow(QRegularExpression(QStringLiteral("[0-9]"))); }
FormatterPtr formatters::lengthLimit(int max) { return std::make_shared<text_field_impl::LengthLimit>(max); }
FormatterPtr formatters::fromFunction(std::function<TextEditingValue(const TextEditingValue&, const TextEditingValue&)> fn) {
    return std::make_shared<text_field_impl::FunctionFormatter>(std::move(fn));
}

// ---------------------------------------------------------- editable text

void EditableText::addDependencies(Element& e) const {
    // The field's node belongs to this tree's focus manager.
    if (args.focusNode) e.binding().focusManager().attach(args.focusNode.get());
    e.dependOn<Theme>();
    e.dependOn<DefaultTextStyle>();
    e.dependOn<TextScale>();
}

bool EditableText::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &EditableText::args); }

TapTarget EditableText::tapTarget() const {
    if (!args.enabled) return {true, {}, {}};
    // The handler holds its own copies rather than `this`, so it still works after this widget has
    // been replaced.
    auto focus = args.focusNode;
    auto onTap = args.onTap;
    return {true, [focus, onTap] {
                if (focus) focus->requestFocus();
                if (onTap) onTap();
            },
            {}};
}

void EditableText::describe(SemanticsData& s) const {
    // Obscured text gives away only its length, one bullet per UTF-16 unit.
    s.value = args.obscureText ? QString(args.controller->text().size(), QChar(0x2022)) : args.controller->text();
    s.enabled = args.enabled;
    // The hint is only a fallback for a label not yet set.
    if (!args.decoration.hintText.isEmpty() && !s.label) s.label = args.decoration.hintText;
}

void EditableText::userEdited(const Element& at, TextEditingValue proposed) const {
    if (!args.enabled || args.readOnly || !args.controller) return;
    // A copy, because setValue() below overwrites the controller's value while the old text is
    // still needed for the last comparison.
    const TextEditingValue old = args.controller->value();
    if (args.keepsInput && args.textInputAction != TextInputAction::search)
        if (Route* route = ModalRoute::read(at)) route->noteTyped(args.controller, old.text);
    TextEditingValue v = std::move(proposed);
    // One character replaces one, so the proposed selection still fits.
    if (args.maxLines == 1) v.text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Each formatter sees the same old value but the new value as the one before it left it.
    for (const auto& f : args.inputFormatters)
        if (f) v = f->formatEditUpdate(old, v);
    // The limit comes last, so text lengthened by a formatter is cut as well.
    if (args.maxLength) v = formatters::lengthLimit(*args.maxLength)->formatEditUpdate(old, v);
    args.controller->setValue(v);
    // Moving the cursor alone, or an edit the formatters undo, does not call onChanged. The
    // controller's listeners have run by then.
    if (args.onChanged && args.controller->text() != old.text) args.onChanged(args.controller->text());
}

void EditableText::submitted() const {
    if (args.onSubmitted && args.controller) args.onSubmitted(args.controller->text());
}

// ------------------------------------------------------------- text field

namespace text_field_impl {

class TextFieldState : public State<TextField> {
public:
    void initState() override {
        // Must come before watchFocus(), which may watch the node created here.
        ensureOwn();
        watchFocus();
        if (widget().args.autofocus) {
            // Taken as soon as the field is in its tree.
            if (auto& n = widget().args.focusNode ? widget().args.focusNode : ownFocus_) n->requestFocus();
        }
    }
    void didUpdateWidget(const TextField&) override {
        ensureOwn();
        watchFocus();
    }
    void dispose() override {
        // The listener goes first, so that unfocusing below cannot call setState on a state being
        // disposed.
        if (watched_) watched_->removeListener(watchId_);
        watched_.reset();
        if (ownFocus_) ownFocus_->unfocus();
    }
    WidgetPtr build(BuildContext& ctx) override {
        const auto& a = widget().args;
        const ThemeData& theme = Theme::of(ctx);
        const ColorScheme& cs = theme.colorScheme;
        const InputDecoration& d = a.decoration;
        // An errorText that is set but empty still counts as an error.
        const bool error = d.errorText.has_value();
        TextFieldArgs ea = a;
        ea.controller = a.controller ? a.controller : ownController_;
        ea.focusNode = a.focusNode ? a.focusNode : ownFocus_;
        // One line or several are different views: a change of kind is a new element.
        ea.key = a.maxLines == 1 ? Key("single-line") : Key("multi-line");
        ea.style = theme.textTheme.bodyLarge.merge(a.style);
        // Applied after the merge, so the disabled colour wins over the caller's style.
        if (!a.enabled) ea.style.color = cs.onSurface.withOpacity(0.38);

        std::vector<WidgetPtr> parts;
        if (!d.labelText.isEmpty())
            parts.push_back(Text(d.labelText, {.style = theme.textTheme.bodySmall.merge(
                                                   TextStyle{.color = error ? cs.error : cs.onSurfaceVariant})}));
        std::vector<WidgetPtr> line;
        if (d.prefixIcon) {
            line.push_back(IconTheme({.data = {.color = cs.onSurfaceVariant, .size = 24}, .child = d.prefixIcon}));
            line.push_back(SizedBox({.width = 8}));
        }
        line.push_back(Expanded(EditableText(std::move(ea))));
        if (d.suffixIcon) {
            line.push_back(SizedBox({.width = 8}));
            line.push_back(IconTheme({.data = {.color = cs.onSurfaceVariant, .size = 24}, .child = d.suffixIcon}));
        }
        BoxDecoration box{.borderRadius = BorderRadius::circular(4)};
        if (d.filled) box.color = d.fillColor.value_or(cs.surfaceContainerHighest);
        // A field with the focus shows it in its own border (the window's
        // focus ring is for the other controls): the active colour, thicker.
        const bool focused = watched_ && watched_->hasFocus() && a.enabled;
        // The error colour wins over the focus colour, but a focused field in error still gets the
        // thicker line.
        if (d.border) box.border = BorderSide{error ? cs.error : focused ? cs.primary : cs.outline, focused ? 2.0 : 1.0};
        parts.push_back(DecoratedBox(
            {.decoration = box,
             .child = Padding({.padding = EdgeInsets::symmetric(12, 6), .child = Row({.children = std::move(line)})})}));
        // The error takes the place of the helper text; the two never show together.
        if (error) {
            parts.push_back(Padding(
                {.padding = EdgeInsetsDirectional{.start = 12, .top = 4},
                 .child = Text(*d.errorText, {.style = theme.textTheme.bodySmall.merge(TextStyle{.color = cs.error})})}));
        } else if (!d.helperText.isEmpty()) {
            parts.push_back(Padding({.padding = EdgeInsetsDirectional{.start = 12, .top = 4},
                                     .child = Text(d.helperText, {.style = theme.textTheme.bodySmall})}));
        }
        return Column({.crossAxisAlignment = CrossAxisAlignment::stretch,
                       .mainAxisSize = MainAxisSize::min,
                       .children = std::move(parts)});
    }

private:
    void ensureOwn() {
        // Created once and kept: if the caller supplies a controller and later withdraws it, the
        // field returns to its own with the text it had.
        if (!widget().args.controller && !ownController_) ownController_ = std::make_shared<TextEditingController>();
        if (!widget().args.focusNode && !ownFocus_) ownFocus_ = std::make_shared<FocusNode>();
    }
    // Follows the focus of the field's node, so its border shows it.
    void watchFocus() {
        const std::shared_ptr<FocusNode>& node = widget().args.focusNode ? widget().args.focusNode : ownFocus_;
        // Without this check each widget update would remove and add the listener again for the
        // same node.
        if (node == watched_) return;
        if (watched_) watched_->removeListener(watchId_);
        // Shared ownership keeps the node alive until its listener is removed, even after the
        // widget has dropped it.
        watched_ = node;
        // The callback changes no field; it only asks for a rebuild, and build() reads hasFocus()
        // afresh.
        if (watched_) watchId_ = watched_->addListener([this] { setState([] {}); });
    }
    std::shared_ptr<TextEditingController> ownController_;
    std::shared_ptr<FocusNode> ownFocus_;
    std::shared_ptr<FocusNode> watched_;
    ListenerId watchId_ = 0;
};

}  // namespace text_field_impl

std::unique_ptr<StateBase> TextField::createState() const {
    return std::make_unique<text_field_impl::TextFieldState>();
}

void TextField::describe(SemanticsData& s) const {
    s.enabled = args.enabled;
    if (args.decoration.errorText) s.errorText = args.decoration.errorText;
    if (!args.decoration.labelText.isEmpty()) s.label = args.decoration.labelText;
    if (args.controller) s.value = args.controller->text();
}

}  // namespace tk
