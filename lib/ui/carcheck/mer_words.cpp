/*
 * Turns the word keys of an odometer verdict, its reasons and its modules into sentences of the
 * chosen language. The lookups hold no text of their own: a key picks a method of
 * AppLocalizations, and that method gives the words. merWhy takes the language and the words from
 * the context and hands over to merWhyIn, which a caller with both at hand can use directly.
 */
#include "lib/ui/carcheck/mer_words.h"

#include "lib/core/diagnosis/odometer_verdict.h"
#include "lib/ui/kit/format.h"

#include <unordered_map>

namespace mer {

namespace mer_words_impl {

using Fixed = QString (AppLocalizations::*)() const;

// Built on the first call and then kept. It stores pointers to methods, not finished names, so one
// table serves whatever language `l` holds.
const std::unordered_map<QString, Fixed>& moduleTable() {
    using L = AppLocalizations;
    static const std::unordered_map<QString, Fixed> table{
        {QStringLiteral("cluster"), &L::merModCluster},   {QStringLiteral("engine"), &L::merModEngine},
        {QStringLiteral("gearbox"), &L::merModGearbox},   {QStringLiteral("hybrid"), &L::merModHybrid},
        {QStringLiteral("motor"), &L::merModMotor},       {QStringLiteral("body"), &L::merModBody},
        {QStringLiteral("brakes"), &L::merModBrakes},     {QStringLiteral("steering"), &L::merModSteering},
        {QStringLiteral("radar"), &L::merModRadar},       {QStringLiteral("tpms"), &L::merModTpms},
    };
    return table;
}

}  // namespace mer_words_impl

QString merModuleName(const AppLocalizations& l, const QString& key) {
    const auto& table = mer_words_impl::moduleTable();
    const auto it = table.find(key);
    return it == table.end() ? key : (l.*(it->second))();
}

QString merSay(const AppLocalizations& l, const QString& word) {
    if (word == u"tampered") return l.merSayTampered();
    if (word == u"suspect") return l.merSaySuspect();
    if (word == u"clean") return l.merSayClean();
    return l.merSayUnknown();
}

QString merWhyIn(const AppLocalizations& l, const QString& lang, const MerReason& reason) {
    // A reason without a distance leaves `km` empty, so a key whose sentence takes `km` has to
    // come with one.
    const QString km = reason.km ? ltrIsolate(fmtNumberIn(lang, *reason.km)) : QString();
    QStringList names;
    // Names are translated before joining, in the order the reason lists them; a key outside the
    // table shows as itself.
    for (const QString& key : reason.modules) names.push_back(merModuleName(l, key));
    const QString modules = names.join(QStringLiteral("، "));
    const QString& key = reason.key;
    if (key == u"engine_higher") return l.merWhyEngineHigher(km);
    if (key == u"modules_higher") return l.merWhyModulesHigher(km, modules);
    if (key == u"module_higher") return l.merWhyModuleHigher(km, modules);
    if (key == u"event_higher") return l.merWhyEvent(km, modules);
    if (key == u"foreign") return l.merWhyForeign(modules);
    if (key == u"module_lower") return l.merWhyLower(km, modules);
    if (key == u"cleared") return l.merWhyCleared();
    if (key == u"slow_hours") return l.merWhySlow(km);
    if (key == u"fast_hours") return l.merWhyFast();
    if (key == u"paper_back") return l.merWhyPaper();
    if (key == u"paper_jump") return l.merWhyJump();
    if (key == u"miles") return l.merWhyMiles();
    if (key == u"computer_fits") return l.merVerdictFits();
    // Any key not tested above ends here, so a new kind of reason needs its own line or it reads
    // as agreement.
    return l.merWhyAgree(modules);
}

QString merWhy(tk::BuildContext& context, const MerReason& reason) {
    return merWhyIn(L10nX::l(context), L10nX::lang(context), reason);
}

}  // namespace mer
