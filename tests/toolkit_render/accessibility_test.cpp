// Semantic nodes as Qt accessibility sees them on the rendered views: the
// role of each semantic role, the selected and disabled states, a slider's
// value, hidden nodes, and a role that changes on a rebuild.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/semantics_views.h"
#include "toolkit/semantics/semantic_node.h"
#include "toolkit/tk.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QLayout>
#include <gtest/gtest.h>

namespace accessibility_test {

// Walks the tree depth first, parents before children, and keeps the first element with the key.
// The walk goes on after a match, but the check on found stops a later duplicate from replacing
// it. Gives null when no element has the key.
tk::Element* byKey(tk::Element* root, const QString& key) {
    tk::Element* found = nullptr;
    std::function<void(tk::Element*)> go = [&](tk::Element* e) {
        if (!found && e->widget().key().value() == key) found = e;
        e->visitChildren(go);
    };
    go(root);
    return found;
}

// The accessible interface of the view a keyed semantic node annotates.
QAccessibleInterface* accessibleAt(tk::qt::Host& h, const QString& key) {
    // The keyed element need not have a view itself, so the search goes down to the first render
    // element for which the host has one. A render element without a view does not end the search.
    tk::Element* e = byKey(h.binding().rootElement(), key);
    if (!e) return nullptr;
    QWidget* v = nullptr;
    std::function<void(tk::Element*)> go = [&](tk::Element* x) {
        if (!v && x->isRenderElement()) v = h.viewOf(x);
        if (!v) x->visitChildren(go);
    };
    go(e);
    // Qt keeps and owns the interface it returns, so callers must not delete it. The result is
    // null when either the key or a view is not found.
    return v ? QAccessible::queryAccessibleInterface(v) : nullptr;
}

// Rebuilds reach the views only after settling, so each setRoot in these tests is followed by this
// call before anything is read.
void settle(tk::qt::Host& h) { render_settle::settle(h, 3); }

// Replaces whatever child the arguments carry with the same small text box. The nodes then differ
// only in their semantics, and a name other than "x" must come from the label.
tk::WidgetPtr node(tk::SemanticNodeArgs a) {
    a.child = tk::SizedBox({.width = 40, .height = 20, .child = tk::Text("x")});
    return tk::SemanticNode(std::move(a));
}

// Only the last node depends on the argument. The keys and their order stay the same from call to
// call, so a new root updates the existing tree and changes one role.
tk::WidgetPtr screen(tk::SemanticRole changing) {
    return tk::Directionality({.child = tk::Column({.children = {
        node({.label = "Save", .role = tk::SemanticRole::button, .key = "button"}),
        node({.label = "Car photo", .role = tk::SemanticRole::image, .key = "image"}),
        node({.label = "Volume", .role = tk::SemanticRole::slider, .value = "30 %", .numeric = 30, .key = "slider"}),
        node({.label = "Diesel", .role = tk::SemanticRole::selectable, .selected = true, .key = "chosen"}),
        node({.label = "Petrol", .role = tk::SemanticRole::selectable, .selected = false, .enabled = false, .key = "other"}),
        node({.label = "Service", .role = tk::SemanticRole::header, .key = "header"}),
        node({.label = "Terms", .role = tk::SemanticRole::link, .key = "link"}),
        node({.label = "Plate", .role = tk::SemanticRole::textField, .key = "field"}),
        node({.label = "Upload", .role = tk::SemanticRole::progress, .numeric = 0.4, .key = "progress"}),
        node({.hidden = true, .key = "hidden"}),
        node({.label = "Changing", .role = changing, .key = "changing"}),
    }})});
}

TEST(Accessibility, EachSemanticRoleIsAQtRoleWithItsStateAndValue) {
    rt::FakeClock clock;
    tk::qt::Host host(screen(tk::SemanticRole::none), clock);
    render_settle::showOffscreen(host, QSize(300, 400));
    settle(host);

    // The nodes "other", "hidden" and "changing" are not listed here because their state or their
    // change of role is checked separately below.
    const struct {
        const char* key;
        QAccessible::Role role;
    } roles[] = {
        {"button", QAccessible::Button},   {"image", QAccessible::Graphic},     {"slider", QAccessible::Slider},
        {"chosen", QAccessible::ListItem}, {"header", QAccessible::Heading},    {"link", QAccessible::Link},
        {"field", QAccessible::EditableText}, {"progress", QAccessible::ProgressBar},
    };
    for (const auto& r : roles) {
        QAccessibleInterface* i = accessibleAt(host, r.key);
        // Has to be an ASSERT, since the pointer is used on the next line.
        ASSERT_TRUE(i) << r.key;
        EXPECT_EQ(i->role(), r.role) << r.key;
    }
    // Checks the mapping by itself, without a view. Client is the role Qt gives an ordinary
    // widget, so getting it here would mean that the semantic role had no counterpart.
    for (auto role : {tk::SemanticRole::button, tk::SemanticRole::image, tk::SemanticRole::slider, tk::SemanticRole::selectable,
                      tk::SemanticRole::header, tk::SemanticRole::link, tk::SemanticRole::textField, tk::SemanticRole::progress})
        EXPECT_NE(tk::qt::accessibleRole(role), QAccessible::Client) << tk::roleName(role).toStdString();

    QAccessibleInterface* button = accessibleAt(host, "button");
    // The name is the node's label and not the "x" its child shows.
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Save"));

    QAccessibleInterface* slider = accessibleAt(host, "slider");
    // A slider carries its value twice: as text for reading aloud, "30 %", and as the number 30
    // through the value interface. The button has no number, so it must not offer that interface.
    EXPECT_EQ(slider->text(QAccessible::Value), QStringLiteral("30 %"));
    ASSERT_TRUE(slider->valueInterface());
    EXPECT_DOUBLE_EQ(slider->valueInterface()->currentValue().toDouble(), 30.0);
    EXPECT_FALSE(button->valueInterface());

    const QAccessible::State chosen = accessibleAt(host, "chosen")->state();
    EXPECT_TRUE(chosen.selectable);
    EXPECT_TRUE(chosen.selected);
    EXPECT_FALSE(chosen.disabled);
    // Selectable, selected and disabled are independent: this node can be chosen in principle, is
    // not chosen now and is disabled.
    const QAccessible::State other = accessibleAt(host, "other")->state();
    EXPECT_TRUE(other.selectable);
    EXPECT_FALSE(other.selected);
    EXPECT_TRUE(other.disabled);

    // Hiding keeps the view and its interface. It is marked invisible and has no name, so the
    // child's text does not show through.
    QAccessibleInterface* hidden = accessibleAt(host, "hidden");
    EXPECT_TRUE(hidden->state().invisible);
    EXPECT_TRUE(hidden->text(QAccessible::Name).isEmpty());

    // A node without a role leaves the view's own; given one on a rebuild (the
    // view's interface already made), the role is announced from then on, and
    // taken back when the role goes again.
    const QAccessible::Role plain = accessibleAt(host, "changing")->role();
    // Without this check the later change to Button could pass even if the view had been a button
    // from the start.
    EXPECT_NE(plain, QAccessible::Button);
    host.setRoot(screen(tk::SemanticRole::button));
    settle(host);
    EXPECT_EQ(accessibleAt(host, "changing")->role(), QAccessible::Button);
    host.setRoot(screen(tk::SemanticRole::none));
    settle(host);
    EXPECT_EQ(accessibleAt(host, "changing")->role(), plain);
}

// The name assistive technology reads for a text, an icon and a button: the
// one it shows, kept in step through rebuilds that keep or change it (a view
// is told its name only when it changes).
tk::WidgetPtr named(const QString& text, const QString& icon, const QString& tip) {
    // The button's name comes from its tooltip, as its inner icon has no label. Constant keys let
    // each rebuild update the same three widgets.
    return tk::Directionality({.child = tk::Column({.children = {
        tk::Text(text, {.key = "text"}),
        tk::Icon(tk::IconData{.codePoint = 0xE88E}, {.semanticLabel = icon, .key = "icon"}),
        tk::IconButton({.icon = tk::Icon(tk::IconData{.codePoint = 0xE145}), .onPressed = [] {}, .tooltip = tip, .key = "button"}),
    }})});
}

TEST(Accessibility, ANameFollowsWhatAViewShowsThroughRebuilds) {
    rt::FakeClock clock;
    tk::qt::Host host(named("Oil filter", "Info", "Add"), clock);
    render_settle::showOffscreen(host, QSize(300, 400));
    settle(host);
    // Reads the name stored on the widget itself, not the one an accessible interface would
    // report. The text for a missing view keeps that case apart from an empty name, which the last
    // checks expect.
    const auto nameAt = [&](const char* key) {
        tk::Element* e = byKey(host.binding().rootElement(), key);
        QWidget* v = nullptr;
        std::function<void(tk::Element*)> go = [&](tk::Element* x) {
            if (!v && x->isRenderElement()) v = host.viewOf(x);
            if (!v) x->visitChildren(go);
        };
        if (e) go(e);
        return v ? v->accessibleName() : QStringLiteral("<no view>");
    };
    EXPECT_EQ(nameAt("text"), QStringLiteral("Oil filter"));
    EXPECT_EQ(nameAt("icon"), QStringLiteral("Info"));
    EXPECT_EQ(nameAt("button"), QStringLiteral("Add"));

    // A rebuild with equal content: nothing new is set, and the names must still be there
    // afterwards.
    host.setRoot(named("Oil filter", "Info", "Add"));
    settle(host);
    EXPECT_EQ(nameAt("text"), QStringLiteral("Oil filter"));
    EXPECT_EQ(nameAt("button"), QStringLiteral("Add"));

    host.setRoot(named("Brake pads", "Details", "Remove"));
    settle(host);
    EXPECT_EQ(nameAt("text"), QStringLiteral("Brake pads"));
    EXPECT_EQ(nameAt("icon"), QStringLiteral("Details"));
    EXPECT_EQ(nameAt("button"), QStringLiteral("Remove"));

    // An empty label or tooltip has to clear the earlier name. If empty values were skipped,
    // "Details" and "Remove" would still be read out.
    host.setRoot(named("Brake pads", "", ""));
    settle(host);
    // QString compares null and empty strings as equal, so either form of an absent name passes.
    EXPECT_EQ(nameAt("icon"), QString());
    EXPECT_EQ(nameAt("button"), QString());
}

}  // namespace accessibility_test
