#pragma once
// Localised resources looked up by type, the app locale, and the toolkit's
// own labels (OK, Cancel, Back, ...) with the text direction of the language.
#include "toolkit/framework.h"

#include <map>
#include <typeindex>

namespace tk {

struct Locale {
    QString languageCode = QStringLiteral("en");
    QString countryCode;
    QString toString() const { return countryCode.isEmpty() ? languageCode : languageCode + u'_' + countryCode; }
    bool operator==(const Locale&) const = default;
};

// Loads one type of resource (a text table) for the locales it supports.
class LocalizationsDelegate {
public:
    virtual ~LocalizationsDelegate();
    virtual std::type_index type() const = 0;
    virtual bool isSupported(const Locale& locale) const = 0;
    virtual std::shared_ptr<const void> load(const Locale& locale) const = 0;
};
using DelegatePtr = std::shared_ptr<const LocalizationsDelegate>;

// A delegate for T from two functions.
template <typename T>
class FunctionDelegate : public LocalizationsDelegate {
public:
    FunctionDelegate(std::function<bool(const Locale&)> supported, std::function<std::shared_ptr<const T>(const Locale&)> load)
        : supported_(std::move(supported)), load_(std::move(load)) {}
    std::type_index type() const override { return typeid(T); }
    bool isSupported(const Locale& l) const override { return supported_(l); }
    std::shared_ptr<const void> load(const Locale& l) const override { return load_(l); }

private:
    std::function<bool(const Locale&)> supported_;
    std::function<std::shared_ptr<const T>(const Locale&)> load_;
};

// Answers for the language `from` by loading `inner` for the language `to`
// (Central Kurdish takes the Arabic labels and their direction).
DelegatePtr borrowLanguage(DelegatePtr inner, const QString& from, const QString& to);

// Loads the resources of a locale from its delegates (the first delegate of a
// type that supports the locale wins) and sets the text direction below it
// from the toolkit labels.
class Localizations : public StatefulWidget {
public:
    struct Args {
        Locale locale;
        std::vector<DelegatePtr> delegates;
        WidgetPtr child;
        Key key;
    };
    explicit Localizations(Args a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;

    template <typename T>
    static const T* of(BuildContext& context) {
        return static_cast<const T*>(resource(context, typeid(T)));
    }
    static Locale localeOf(BuildContext& context);
    static const void* resource(BuildContext& context, std::type_index type);

    Args args;
};

// The toolkit's own labels.
struct ToolkitLabels {
    TextDirection textDirection = TextDirection::ltr;
    QString okButtonLabel, cancelButtonLabel, closeButtonLabel, continueButtonLabel;
    QString backButtonTooltip, closeButtonTooltip, moreButtonTooltip, showMenuTooltip;
    QString copyButtonLabel, cutButtonLabel, pasteButtonLabel, selectAllButtonLabel;
    QString dialogLabel, alertDialogLabel, modalBarrierDismissLabel, searchFieldLabel;
    QString refreshIndicatorLabel, dragHandleLabel;

    // English when no labels are loaded.
    static const ToolkitLabels& of(BuildContext& context);
    static const ToolkitLabels& forLanguage(const QString& languageCode);
    // Labels for en, ar, fr, es; Central Kurdish borrows the Arabic ones.
    static std::vector<DelegatePtr> delegates();
    static bool supports(const QString& languageCode);
};

}  // namespace tk
