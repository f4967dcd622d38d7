// The keyboard: focus traversal, Enter, Escape as back, a screen's shortcuts;
// and rows of a keyed lazy list that keep their state with their item.
#include "toolkit/testing/tester.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace focus_test {

// Three fields; the first two move on to the next field from the keyboard.
class Desk : public tk::StatefulWidget {
public:
    // Only declared here: the body makes a DeskState, which has to be a complete type first, so it
    // follows that class.
    std::unique_ptr<tk::StateBase> createState() const override;
};

// Owns what must outlast a rebuild. The test reads nodes, submitted and saves straight from this
// state instead of from the screen.
class DeskState : public tk::State<Desk> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        // One string serves as the index into nodes, as the widget's key and as the entry in
        // submitted. The index operator would add an empty pointer for a name that nodes lacks, so
        // the names used below have to match its entries.
        auto field = [this](const char* key, tk::TextInputAction action) {
            // The submit handler keeps the bare char pointer and runs long after build has
            // returned, so field must be given string literals.
            return tk::TextField({.focusNode = nodes[key],
                                  .textInputAction = action,
                                  .onSubmitted = [this, key](const QString&) { submitted << QString::fromUtf8(key); },
                                  .key = key});
        };
        // The binding sits above all three fields. It counts without setState because nothing on
        // the screen shows the number.
        return tk::Shortcuts({.bindings = {{QKeyCombination(Qt::ControlModifier, Qt::Key_S), [this] { ++saves; }}},
                              .child = tk::Column({.children = {field("plate", tk::TextInputAction::next),
                                                                field("km", tk::TextInputAction::next),
                                                                field("note", tk::TextInputAction::done)}})});
    }
    // Made once with the state, so a rebuilt field gets the same node back. The map sorts its keys
    // as km, note, plate, which has no bearing on traversal: Tab follows the order of the Column.
    std::map<std::string, std::shared_ptr<tk::FocusNode>> nodes{{"plate", std::make_shared<tk::FocusNode>()},
                                                                 {"km", std::make_shared<tk::FocusNode>()},
                                                                 {"note", std::make_shared<tk::FocusNode>()}};
    QStringList submitted;
    int saves = 0;
};

std::unique_ptr<tk::StateBase> Desk::createState() const { return std::make_unique<DeskState>(); }

// Three outcomes: the key of the focused field, "elsewhere" when the tree's focus is on a node
// that is not one of the three, and a null string when nothing has the focus. Qt holds a null
// QString equal to "", which the first check of the traversal test uses.
QString focused(WidgetTester& t, DeskState& s) {
    for (const auto& [k, n] : s.nodes)
        if (n->hasFocus()) return QString::fromStdString(k);
    return t.focusedNode() ? QStringLiteral("elsewhere") : QString();
}

const QKeyCombination tab(Qt::Key_Tab), backTab(Qt::ShiftModifier, Qt::Key_Tab), enter(Qt::Key_Return),
    escape(Qt::Key_Escape), save(Qt::ControlModifier, Qt::Key_S);

TEST(Focus, TabAndShiftTabMoveThroughTheFieldsInOrder) {
    WidgetTester t;
    t.pumpWidget(Desk{});
    auto& s = t.state<DeskState>(find::byType<Desk>());
    // No field takes the focus by itself when the page appears.
    EXPECT_EQ(focused(t, s), "");
    QStringList seen;
    // Four steps for three fields, so that the last one has to wrap from "note" to "plate".
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(t.sendKey(tab));
        seen << focused(t, s);
    }
    EXPECT_EQ(seen, (QStringList{"plate", "km", "note", "plate"})) << "in tree order, wrapping";
    EXPECT_TRUE(t.sendKey(backTab));
    EXPECT_EQ(focused(t, s), "note");
    // Qt can report Shift+Tab as Key_Backtab as well as Key_Tab with the modifier; both must step
    // backwards. This one goes from "note" to "km".
    EXPECT_TRUE(t.sendKey(QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab)));
    EXPECT_EQ(focused(t, s), "km");

    // Enter submits the focused field; a "next" field hands the focus on.
    EXPECT_TRUE(t.sendKey(enter));
    EXPECT_EQ(s.submitted, QStringList{"km"});
    EXPECT_EQ(focused(t, s), "note");
    // The action of "note" is done, not next, so it is submitted and the focus stays where it is.
    EXPECT_TRUE(t.sendKey(enter));
    EXPECT_EQ(s.submitted, (QStringList{"km", "note"}));
    EXPECT_EQ(focused(t, s), "note");

    // A tap on a field focuses it; focus belongs to this tree, not to the process.
    t.tap(find::byKey("plate"));
    EXPECT_EQ(focused(t, s), "plate");
    WidgetTester other;
    // A second tree has its own DeskState and so its own three nodes, though the widget keys are
    // equal.
    other.pumpWidget(Desk{});
    other.tap(find::byKey("km"));
    EXPECT_EQ(focused(t, s), "plate") << "another tree's focus does not steal this one's";
}

TEST(Focus, EscapePopsTheTopDialogAndTabStaysInIt) {
    WidgetTester t;
    t.pumpWidget(Desk{});
    auto& s = t.state<DeskState>(find::byType<Desk>());
    // Shared between the test and the builder's copy, so the test can still ask for the focus
    // whatever becomes of the dialog.
    auto inDialog = std::make_shared<tk::FocusNode>();
    auto dialog = track(tk::showDialog<bool>(t.first(find::byType<Desk>()), [inDialog](tk::BuildContext&) {
        return tk::AlertDialog({.content = tk::TextField({.focusNode = inDialog, .key = "reason"})});
    }));
    // The dialog's field is there to be reached by Tab only after this frame.
    t.pump();
    EXPECT_TRUE(t.sendKey(tab));
    EXPECT_TRUE(inDialog->hasFocus());
    // The dialog holds a single field, so the traversal wraps from it to itself.
    EXPECT_TRUE(t.sendKey(tab));
    EXPECT_TRUE(inDialog->hasFocus()) << "the page under the dialog is out of reach";
    EXPECT_FALSE(t.sendKey(save)) << "the covered page's shortcut does not run";
    EXPECT_EQ(s.saves, 0);

    EXPECT_TRUE(t.sendKey(escape));
    t.pump();
    EXPECT_TRUE(dialog.done());
    // Backing out gives no answer at all, which differs from an answer of false.
    EXPECT_EQ(dialog.value(), std::nullopt);
    EXPECT_EQ(t.routes(), QStringList{"Desk"});
    EXPECT_FALSE(t.sendKey(escape)) << "nothing to go back to on the first page";
    EXPECT_TRUE(t.sendKey(save));
    EXPECT_EQ(s.saves, 1);
}

// ------------------------------------------------------------------- forms

class SignIn : public tk::StatefulWidget {
public:
    std::unique_ptr<tk::StateBase> createState() const override;
};

// Gives the test two handles: form, through which it drives the Form from outside, and saved,
// which collects what the fields hand over.
class SignInState : public tk::State<SignIn> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        // A validator returns the message to show, or nullopt when the value will do. Trimming
        // first means that a value of blanks counts as empty.
        auto required = [](const QString& v) -> std::optional<QString> {
            if (v.trimmed().isEmpty()) return QStringLiteral("This field is required");
            return std::nullopt;
        };
        // Counts QString units without trimming: "short" has 5 and is refused, "long enough" has
        // 11, its blank included, and passes.
        auto longEnough = [](const QString& v) -> std::optional<QString> {
            if (v.size() < 8) return QStringLiteral("The password must be at least 8 characters");
            return std::nullopt;
        };
        return tk::Form({.child = tk::Column({.children = {
                                                  tk::TextFormField({.validator = required,
                                                                     .onSaved = [this](const QString& v) { saved << v; },
                                                                     .key = "account-email"}),
                                                  tk::TextFormField({.validator = longEnough,
                                                                     .onSaved = [this](const QString& v) { saved << v; },
                                                                     .obscureText = true,
                                                                     .key = "account-password"}),
                                              }}),
                         .key = form});
    }
    tk::FormKey form;
    QStringList saved;
};

std::unique_ptr<tk::StateBase> SignIn::createState() const { return std::make_unique<SignInState>(); }

TEST(FormKey, ItsKeyValidatesSavesAndResetsItsFields) {
    WidgetTester t;
    t.pumpWidget(SignIn{});
    auto& s = t.state<SignInState>(find::byType<SignIn>());
    // The key leads to a state only once the Form is in the tree, hence after pumpWidget.
    tk::FormState* form = s.form.currentState();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(t.errorText(find::byKey("account-email")), std::nullopt) << "nothing is checked before a submit";

    // The email stays empty on purpose: both messages are expected after one validate, so checking
    // must not stop at the first field that fails.
    t.enterText(find::byKey("account-password"), "short");
    EXPECT_FALSE(form->validate());
    // validate gives its result at once; the messages are looked for after a frame.
    t.pump();
    EXPECT_EQ(t.errorText(find::byKey("account-email")), std::optional<QString>("This field is required"));
    EXPECT_EQ(t.errorText(find::byKey("account-password")),
              std::optional<QString>("The password must be at least 8 characters"));

    t.enterText(find::byKey("account-email"), "nour@example.com");
    t.enterText(find::byKey("account-password"), "long enough");
    EXPECT_TRUE(form->validate());
    t.pump();
    EXPECT_EQ(t.errorText(find::byKey("account-password")), std::nullopt);
    // Runs each field's onSaved in tree order, so the email comes before the password in saved.
    form->save();
    EXPECT_EQ(s.saved, (QStringList{"nour@example.com", "long enough"}));

    form->reset();
    t.pump();
    EXPECT_EQ(t.text(find::byKey("account-email")), "");
}

// ---------------------------------------------------------- keyed lazy list

class Items : public tk::StatefulWidget {
public:
    std::unique_ptr<tk::StateBase> createState() const override;
};

// ids is the whole model: a row's label and both of its keys come from the id, not from the index.
class ItemsState : public tk::State<Items> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        // itemKey ties a row's state to its item, while the key on the TextField lets the test
        // find it. Keyed by index, the row at 0 would keep the text "first" after "z" moved in
        // there.
        return tk::ListView::builder({.itemCount = int(ids.size()),
                                      .itemBuilder = [this](tk::BuildContext&, int i) {
                                          return tk::TextField({.decoration = {.labelText = ids[std::size_t(i)]},
                                                                .key = tk::Key("field-" + ids[std::size_t(i)])});
                                      },
                                      .itemExtent = 60,
                                      .itemKey = [this](int i) { return tk::Key(ids[std::size_t(i)]); }});
    }
    std::vector<QString> ids{"a", "b", "c"};
};

std::unique_ptr<tk::StateBase> Items::createState() const { return std::make_unique<ItemsState>(); }

TEST(LazyList, RowsKeepTheirStateWithTheirItemWhenOneIsInsertedAtTheTop) {
    WidgetTester t;
    t.pumpWidget(Items{});
    t.enterText(find::byKey("field-a"), "first");
    t.enterText(find::byKey("field-b"), "second");
    auto& s = t.state<ItemsState>(find::byType<Items>());
    // The ids become z, a, b, c: "a" goes from row 0 to 1 and "b" from 1 to 2, and the typed texts
    // must go with them.
    s.setState([&] { s.ids.insert(s.ids.begin(), "z"); });
    t.pump();
    EXPECT_EQ(t.text(find::byKey("field-z")), "");
    EXPECT_EQ(t.text(find::byKey("field-a")), "first");
    EXPECT_EQ(t.text(find::byKey("field-b")), "second");
    EXPECT_EQ(t.text(find::byKey("field-c")), "");
    // Leaves z, b, c. Now the rows move up, and "b" must keep its text in that direction too.
    s.setState([&] { s.ids.erase(s.ids.begin() + 1); });  // "a" goes
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("field-a")));
    EXPECT_EQ(t.text(find::byKey("field-b")), "second");
}

}  // namespace focus_test
