/*
 * Loads resources for a locale and offers them by type to the widgets below, with built-in label
 * tables for the toolkit's own texts. LocalizationsState asks its delegates in order, collects
 * their results in a map keyed by type, and publishes map and locale through a Scope. The static
 * lookups read the nearest Scope and depend on it, so a new map makes their callers rebuild. The
 * label tables are statics that the toolkit's delegate shares without owning, and a wrapping
 * delegate lets one language use the table of another.
 */
#include "toolkit/localizations.h"

#include "toolkit/scopes.h"

namespace tk {

LocalizationsDelegate::~LocalizationsDelegate() = default;

namespace localizations_impl {

// Only the language code is compared, so with from "ckb" and to "ar" the locale ckb_IQ matches
// too, and the inner delegate is asked for plain "ar". The inner delegate's own isSupported() is
// not consulted, so the caller must pick a target language that it can load.
class Borrowed : public LocalizationsDelegate {
public:
    Borrowed(DelegatePtr inner, QString from, QString to)
        : inner_(std::move(inner)), from_(std::move(from)), to_(std::move(to)) {}
    // The inner type is passed on so that the result lands under the same key of the resource map
    // and is found by the same lookup.
    std::type_index type() const override { return inner_->type(); }
    bool isSupported(const Locale& l) const override { return l.languageCode == from_; }
    std::shared_ptr<const void> load(const Locale& l) const override {
        (void)l;
        return inner_->load(Locale{to_, {}});
    }

private:
    DelegatePtr inner_;
    QString from_, to_;
};

using Resources = std::map<std::type_index, std::shared_ptr<const void>>;

// The loaded resources, seen by everything below.
class Scope : public InheritedWidget {
public:
    Scope(Locale l, std::shared_ptr<const Resources> r, WidgetPtr child)
        : InheritedWidget({}, std::move(child)), locale(std::move(l)), resources(std::move(r)) {}
    bool updateShouldNotify(const InheritedWidget& old) const override {
        const auto& o = static_cast<const Scope&>(old);
        // The maps are compared by pointer. Since load() makes a new map on each run, a reload
        // notifies the dependents even when the contents come out equal.
        return o.locale != locale || o.resources != resources;
    }
    Locale locale;
    std::shared_ptr<const Resources> resources;
};

class LocalizationsState : public State<Localizations> {
public:
    void initState() override { load(); }
    void didUpdateWidget(const Localizations& old) override {
        // Delegates are compared by pointer as well: a caller that makes new delegate objects for
        // each build causes a reload each time, even if they behave the same.
        if (old.args.locale != widget().args.locale || old.args.delegates != widget().args.delegates) load();
    }
    WidgetPtr build(BuildContext&) override {
        TextDirection dir = TextDirection::ltr;
        auto it = resources_->find(typeid(ToolkitLabels));
        // The map has erased the types, so this cast relies on a delegate returning exactly the
        // type its type() names. Without toolkit labels the direction stays left to right.
        if (it != resources_->end()) dir = static_cast<const ToolkitLabels*>(it->second.get())->textDirection;
        return Scope(widget().args.locale, resources_,
                     Directionality({.textDirection = dir, .child = widget().args.child}));
    }

private:
    void load() {
        // Filled apart and then swapped in, so a Scope from an earlier build keeps its own
        // complete map.
        auto r = std::make_shared<Resources>();
        for (const auto& d : widget().args.delegates) {
            if (!d || !d->isSupported(widget().args.locale)) continue;
            // Checked after isSupported(), so a delegate that does not know the locale does not
            // block a later one of the same type. A load that returns null also leaves the place
            // free.
            if (r->count(d->type())) continue;
            if (auto v = d->load(widget().args.locale)) (*r)[d->type()] = std::move(v);
        }
        resources_ = std::move(r);
    }
    std::shared_ptr<const Resources> resources_;
};

// Also the fallback table for codes without one of their own. A label left out of a table is an
// empty string there, so a new field needs a line in all four tables.
ToolkitLabels english() {
    ToolkitLabels l;
    l.textDirection = TextDirection::ltr;
    l.okButtonLabel = QStringLiteral("OK");
    l.cancelButtonLabel = QStringLiteral("Cancel");
    l.closeButtonLabel = QStringLiteral("Close");
    l.continueButtonLabel = QStringLiteral("Continue");
    l.backButtonTooltip = QStringLiteral("Back");
    l.closeButtonTooltip = QStringLiteral("Close");
    l.moreButtonTooltip = QStringLiteral("More");
    l.showMenuTooltip = QStringLiteral("Show menu");
    l.copyButtonLabel = QStringLiteral("Copy");
    l.cutButtonLabel = QStringLiteral("Cut");
    l.pasteButtonLabel = QStringLiteral("Paste");
    l.selectAllButtonLabel = QStringLiteral("Select all");
    l.dialogLabel = QStringLiteral("Dialog");
    l.alertDialogLabel = QStringLiteral("Alert");
    l.modalBarrierDismissLabel = QStringLiteral("Dismiss");
    l.searchFieldLabel = QStringLiteral("Search");
    l.refreshIndicatorLabel = QStringLiteral("Refresh");
    l.dragHandleLabel = QStringLiteral("Drag handle");
    return l;
}

ToolkitLabels arabic() {
    ToolkitLabels l;
    l.textDirection = TextDirection::rtl;
    l.okButtonLabel = QStringLiteral("حسنًا");
    l.cancelButtonLabel = QStringLiteral("إلغاء");
    l.closeButtonLabel = QStringLiteral("إغلاق");
    l.continueButtonLabel = QStringLiteral("متابعة");
    l.backButtonTooltip = QStringLiteral("رجوع");
    l.closeButtonTooltip = QStringLiteral("إغلاق");
    l.moreButtonTooltip = QStringLiteral("المزيد");
    l.showMenuTooltip = QStringLiteral("عرض القائمة");
    l.copyButtonLabel = QStringLiteral("نسخ");
    l.cutButtonLabel = QStringLiteral("قص");
    l.pasteButtonLabel = QStringLiteral("لصق");
    l.selectAllButtonLabel = QStringLiteral("تحديد الكل");
    l.dialogLabel = QStringLiteral("مربع حوار");
    l.alertDialogLabel = QStringLiteral("تنبيه");
    l.modalBarrierDismissLabel = QStringLiteral("إغلاق");
    l.searchFieldLabel = QStringLiteral("بحث");
    l.refreshIndicatorLabel = QStringLiteral("تحديث");
    l.dragHandleLabel = QStringLiteral("مقبض السحب");
    return l;
}

ToolkitLabels french() {
    ToolkitLabels l;
    l.textDirection = TextDirection::ltr;
    l.okButtonLabel = QStringLiteral("OK");
    l.cancelButtonLabel = QStringLiteral("Annuler");
    l.closeButtonLabel = QStringLiteral("Fermer");
    l.continueButtonLabel = QStringLiteral("Continuer");
    l.backButtonTooltip = QStringLiteral("Retour");
    l.closeButtonTooltip = QStringLiteral("Fermer");
    l.moreButtonTooltip = QStringLiteral("Plus");
    l.showMenuTooltip = QStringLiteral("Afficher le menu");
    l.copyButtonLabel = QStringLiteral("Copier");
    l.cutButtonLabel = QStringLiteral("Couper");
    l.pasteButtonLabel = QStringLiteral("Coller");
    l.selectAllButtonLabel = QStringLiteral("Tout sélectionner");
    l.dialogLabel = QStringLiteral("Boîte de dialogue");
    l.alertDialogLabel = QStringLiteral("Alerte");
    l.modalBarrierDismissLabel = QStringLiteral("Ignorer");
    l.searchFieldLabel = QStringLiteral("Rechercher");
    l.refreshIndicatorLabel = QStringLiteral("Actualiser");
    l.dragHandleLabel = QStringLiteral("Poignée de déplacement");
    return l;
}

ToolkitLabels spanish() {
    ToolkitLabels l;
    l.textDirection = TextDirection::ltr;
    l.okButtonLabel = QStringLiteral("Aceptar");
    l.cancelButtonLabel = QStringLiteral("Cancelar");
    l.closeButtonLabel = QStringLiteral("Cerrar");
    l.continueButtonLabel = QStringLiteral("Continuar");
    l.backButtonTooltip = QStringLiteral("Atrás");
    l.closeButtonTooltip = QStringLiteral("Cerrar");
    l.moreButtonTooltip = QStringLiteral("Más");
    l.showMenuTooltip = QStringLiteral("Mostrar menú");
    l.copyButtonLabel = QStringLiteral("Copiar");
    l.cutButtonLabel = QStringLiteral("Cortar");
    l.pasteButtonLabel = QStringLiteral("Pegar");
    l.selectAllButtonLabel = QStringLiteral("Seleccionar todo");
    l.dialogLabel = QStringLiteral("Cuadro de diálogo");
    l.alertDialogLabel = QStringLiteral("Alerta");
    l.modalBarrierDismissLabel = QStringLiteral("Cerrar");
    l.searchFieldLabel = QStringLiteral("Buscar");
    l.refreshIndicatorLabel = QStringLiteral("Actualizar");
    l.dragHandleLabel = QStringLiteral("Controlador de arrastre");
    return l;
}

}  // namespace localizations_impl

DelegatePtr borrowLanguage(DelegatePtr inner, const QString& from, const QString& to) {
    return std::make_shared<localizations_impl::Borrowed>(std::move(inner), from, to);
}

std::unique_ptr<StateBase> Localizations::createState() const {
    return std::make_unique<localizations_impl::LocalizationsState>();
}

// Without a Scope above, the answer is the default Locale, whose language is "en".
Locale Localizations::localeOf(BuildContext& context) {
    const auto* s = context.dependOn<localizations_impl::Scope>();
    return s ? s->locale : Locale{};
}

// Null means either that there is no Scope above or that no delegate supplied this type. The
// pointer is borrowed from the Scope's map, so look it up again in each build rather than store it
// across a reload.
const void* Localizations::resource(BuildContext& context, std::type_index type) {
    const auto* s = context.dependOn<localizations_impl::Scope>();
    if (!s) return nullptr;
    auto it = s->resources->find(type);
    return it == s->resources->end() ? nullptr : it->second.get();
}

// An unknown code gets English, and so does "ckb" when asked for here directly: its Arabic labels
// come from the borrowing delegate alone.
const ToolkitLabels& ToolkitLabels::forLanguage(const QString& code) {
    static const ToolkitLabels en = localizations_impl::english();
    static const ToolkitLabels ar = localizations_impl::arabic();
    static const ToolkitLabels fr = localizations_impl::french();
    static const ToolkitLabels es = localizations_impl::spanish();
    if (code == u"ar") return ar;
    if (code == u"fr") return fr;
    if (code == u"es") return es;
    return en;
}

bool ToolkitLabels::supports(const QString& code) {
    // Keep these codes in step with forLanguage(): one listed only here would load English, and
    // one listed only there would not be loaded through the delegate.
    return code == u"en" || code == u"ar" || code == u"fr" || code == u"es";
}

const ToolkitLabels& ToolkitLabels::of(BuildContext& context) {
    if (const auto* l = Localizations::of<ToolkitLabels>(context)) return *l;
    return forLanguage(QStringLiteral("en"));
}

std::vector<DelegatePtr> ToolkitLabels::delegates() {
    // The same pointers every time, so a rebuilt app does not reload.
    static const std::vector<DelegatePtr> list = [] {
    // The empty deleter matters: dropping the last pointer to a table must not free a static
    // object.
    auto own = std::make_shared<FunctionDelegate<ToolkitLabels>>(
        [](const Locale& l) { return supports(l.languageCode); },
        [](const Locale& l) {
            // Static tables: share them without copying.
            return std::shared_ptr<const ToolkitLabels>(&forLanguage(l.languageCode), [](const ToolkitLabels*) {});
        });
    // For "ckb" the first delegate answers by loading "ar" from the second, which gives Arabic
    // labels and right-to-left direction. The two never support the same locale, so their order
    // does not decide anything.
    return std::vector<DelegatePtr>{borrowLanguage(own, QStringLiteral("ckb"), QStringLiteral("ar")), own};
    }();
    return list;
}

}  // namespace tk
