/*
 * Builds two JSON documents from text held in the source and returns them by value, with no state
 * kept between calls. The first is a catalogue of lights and symptoms, the second a small graph of
 * questions that ends in advice cards. The window test stores the catalogue under "guide.json"
 * before the app starts and also answers GET /diagnostics/guide with it, so both places hold the
 * same content. It sends the graph as the "guide" member of the answer to POST
 * /vehicles/v1/ai/guide. The two meet at the symptom id "no_start": the test opens that symptom
 * from the catalogue, and the graph is then what it walks.
 */
#pragma once
// A diagnosis guide as the service publishes it, for the guide screens'
// tests and the walk in a real window: a few common warning lights and
// symptoms in the five languages, and a question walk for a car that will
// not start. General knowledge only, true of most cars; the owner's manual
// stays the reference.
#include "runtime/json.h"

namespace guides_test {

// The ids, areas and colours here are fixed points for the window test, so renaming one means
// changing the test too. It looks for keys such as "light-oil_pressure", "sym-area-start" and
// "sym-no_start", and its lamp answer names "oil_pressure" and "check_engine". Colour drives the
// filter check: with red chosen, oil_pressure must stay and check_engine, which is amber, must go.
// An item's "area" has to equal a "key" under "areas", as "no_start" does with "start". Each light
// and symptom carries its text under the same five codes: en, ar, ckb, es and fr.
inline rt::Json guideContent() {
    // The raw string runs until the closing parenthesis followed by json and a quote, so quotes,
    // apostrophes and parentheses in the texts need no C++ escapes, though JSON's own escaping
    // rules still hold. A C++ comment written inside would become part of the JSON text, so notes
    // belong outside the literal. The Arabic and Kurdish sentences stand as plain characters,
    // which means the file's encoding has to survive any edit. The text is parsed again on every
    // call, so a caller may change its result without touching what the next caller gets. The
    // high_beam entry covers the case of an empty "services" list.
    return rt::Json::parse(R"json({
  "reviewed": false,
  "lights": [
    {"id": "oil_pressure", "color": "red", "icon": "drop", "urgency": "stop_safely", "services": ["oil", "diagnostics"],
     "text": {
       "en": {"name": "Oil pressure", "meaning": "The engine oil pressure is too low. Driving on can damage the engine within minutes.", "action": "Stop safely as soon as you can and switch the engine off. Check the oil level once the engine has cooled. Do not drive on while the light stays on."},
       "ar": {"name": "ضغط الدهن", "meaning": "ضغط دهن المحرك واطي. إذا كمّلت سياقة ممكن المحرك يتضرر خلال دقائق.", "action": "وگّف بمكان آمن بأسرع وقت وطفّي المحرك. افحص مستوى الدهن بعد ما يبرد المحرك. لا تسوق والضوء شاعل."},
       "ckb": {"name": "پەستانی ڕۆن", "meaning": "پەستانی ڕۆنی بزوێنەر کەمە. بەردەوامبوون لە لێخوڕین دەتوانێت لە چەند خولەکێکدا زیان بە بزوێنەر بگەیەنێت.", "action": "بە زووترین کات لە شوێنێکی سەلامەت بوەستە و بزوێنەر بکوژێنەوە. دوای ساردبوونەوەی بزوێنەر ئاستی ڕۆن بپشکنە. تا گڵۆپەکە داگیرساوە لێمەخوڕە."},
       "es": {"name": "Presión de aceite", "meaning": "La presión del aceite del motor es demasiado baja. Seguir conduciendo puede dañar el motor en minutos.", "action": "Detente en un lugar seguro cuanto antes y apaga el motor. Revisa el nivel de aceite cuando el motor se haya enfriado. No sigas conduciendo mientras la luz siga encendida."},
       "fr": {"name": "Pression d'huile", "meaning": "La pression d'huile du moteur est trop basse. Continuer à rouler peut abîmer le moteur en quelques minutes.", "action": "Arrêtez-vous dès que possible en lieu sûr et coupez le moteur. Vérifiez le niveau d'huile une fois le moteur refroidi. Ne repartez pas tant que le voyant reste allumé."}
     }},
    {"id": "coolant_temp", "color": "red", "icon": "thermometerHot", "urgency": "stop_safely", "services": ["diagnostics"],
     "text": {
       "en": {"name": "Engine temperature", "meaning": "The engine is overheating, or the coolant is low.", "action": "Stop safely and switch the engine off. Never open the radiator cap while it is hot. Once it has cooled, check the coolant level."},
       "ar": {"name": "حرارة المحرك", "meaning": "المحرك دا يسخن زايد، أو ماي الراديتر ناقص.", "action": "وگّف بمكان آمن وطفّي المحرك. لا تفتح غطا الراديتر وهو حار أبداً. بعد ما يبرد، افحص مستوى الماي."},
       "ckb": {"name": "گەرمی بزوێنەر", "meaning": "بزوێنەر زیاد لە پێویست گەرم بووە، یان ئاوی ساردکەرەوە کەمە.", "action": "لە شوێنێکی سەلامەت بوەستە و بزوێنەر بکوژێنەوە. هەرگیز سەرقاپاغی ڕادیاتەر مەکەرەوە کاتێک گەرمە. دوای ساردبوونەوە ئاستی ئاوەکە بپشکنە."},
       "es": {"name": "Temperatura del motor", "meaning": "El motor se está sobrecalentando o falta refrigerante.", "action": "Detente en un lugar seguro y apaga el motor. Nunca abras el tapón del radiador en caliente. Cuando se haya enfriado, revisa el nivel de refrigerante."},
       "fr": {"name": "Température moteur", "meaning": "Le moteur surchauffe, ou le liquide de refroidissement manque.", "action": "Arrêtez-vous en lieu sûr et coupez le moteur. N'ouvrez jamais le bouchon du radiateur à chaud. Une fois refroidi, vérifiez le niveau du liquide."}
     }},
    {"id": "check_engine", "color": "amber", "icon": "engine", "urgency": "check_soon", "services": ["diagnostics"],
     "text": {
       "en": {"name": "Check engine", "meaning": "The engine computer found a fault and stored a code. If the light flashes, the engine is misfiring.", "action": "Have the fault codes read soon. If the light flashes, slow down, avoid heavy loads and have it checked at once."},
       "ar": {"name": "فحص المحرك", "meaning": "كمبيوتر المحرك لگه عطل وسجّل كود. إذا الضوء يرمش، المحرك بي تقطيع.", "action": "خلّي يقرون أكواد العطل قريباً. إذا الضوء يرمش، خفّف السرعة ولا تحمّل السيارة وافحصها فوراً."},
       "ckb": {"name": "پشکنینی بزوێنەر", "meaning": "کۆمپیوتەری بزوێنەر هەڵەیەکی دۆزیوەتەوە و کۆدێکی تۆمار کردووە. ئەگەر گڵۆپەکە بترووسکێتەوە، بزوێنەر پچڕپچڕ کار دەکات.", "action": "بە زوویی کۆدەکانی هەڵە بخوێنەرەوە. ئەگەر گڵۆپەکە دەترووسکێتەوە، خێرایی کەم بکەرەوە، بارگرانی دوور بخەرەوە و دەستبەجێ بیپشکنە."},
       "es": {"name": "Comprobar motor", "meaning": "La centralita del motor detectó una avería y guardó un código. Si la luz parpadea, el motor tiene fallos de encendido.", "action": "Haz leer los códigos de avería pronto. Si la luz parpadea, reduce la velocidad, evita cargas fuertes y hazlo revisar enseguida."},
       "fr": {"name": "Contrôle moteur", "meaning": "Le calculateur moteur a détecté un défaut et enregistré un code. Si le voyant clignote, le moteur a des ratés.", "action": "Faites lire les codes défaut bientôt. Si le voyant clignote, ralentissez, évitez les fortes charges et faites contrôler aussitôt."}
     }},
    {"id": "tyre_pressure", "color": "amber", "icon": "tire", "urgency": "check_soon", "services": ["tires"],
     "text": {
       "en": {"name": "Tyre pressure", "meaning": "One or more tyres are below the set pressure.", "action": "Check all tyres when cold and inflate them to the pressure on the door-pillar label. Look for a puncture if one keeps losing air."},
       "ar": {"name": "ضغط التايرات", "meaning": "تاير واحد أو أكثر ضغطه أقل من المطلوب.", "action": "افحص كل التايرات وهي باردة وانفخها للضغط المكتوب على ملصق عمود الباب. إذا تاير يبقى ينزل، دوّر على بنچر."},
       "ckb": {"name": "پەستانی تایە", "meaning": "یەک تایە یان زیاتر پەستانی لە ئاستی دیاریکراو کەمترە.", "action": "هەموو تایەکان لە کاتی ساردیدا بپشکنە و بەپێی پەستانی سەر نیشانەی ستوونی دەرگاکە پڕیان بکە. ئەگەر تایەیەک هەر با دەدات، بەدوای کونبووندا بگەڕێ."},
       "es": {"name": "Presión de neumáticos", "meaning": "Uno o más neumáticos están por debajo de la presión fijada.", "action": "Revisa todos los neumáticos en frío e ínflalos a la presión de la etiqueta del marco de la puerta. Si uno sigue perdiendo aire, busca un pinchazo."},
       "fr": {"name": "Pression des pneus", "meaning": "Un ou plusieurs pneus sont sous la pression prévue.", "action": "Vérifiez tous les pneus à froid et gonflez-les à la pression indiquée sur l'étiquette du montant de porte. Si l'un perd encore de l'air, cherchez une crevaison."}
     }},
    {"id": "high_beam", "color": "blue", "icon": "headlights", "urgency": "info", "services": [],
     "text": {
       "en": {"name": "High beam", "meaning": "The main-beam headlights are on.", "action": "Dip them for oncoming traffic, behind other cars and in lit streets."},
       "ar": {"name": "الضوء العالي", "meaning": "الضوء العالي للگلوبات شاعل.", "action": "نزّله من تجيك سيارة بالمقابل، أو وراء سيارة، وبالشوارع المضوية."},
       "ckb": {"name": "ڕووناکی بەرز", "meaning": "ڕووناکیی بەرزی گڵۆپە پێشەوەکان داگیرساوە.", "action": "بۆ ئۆتۆمبێلی بەرامبەر، لە پشت ئۆتۆمبێلی تر و لە شەقامی ڕووناکدا نزمی بکەرەوە."},
       "es": {"name": "Luz de carretera", "meaning": "Las luces largas están encendidas.", "action": "Cámbialas a cortas ante tráfico de frente, detrás de otros coches y en calles iluminadas."},
       "fr": {"name": "Feux de route", "meaning": "Les feux de route sont allumés.", "action": "Passez en feux de croisement face au trafic, derrière une voiture et dans les rues éclairées."}
     }}
  ],
  "symptoms": {
    "areas": [
      {"key": "start", "icon": "key", "names": {"en": "Starting", "ar": "التشغيل", "ckb": "داگیرساندن", "es": "Arranque", "fr": "Démarrage"}},
      {"key": "brakes", "icon": "disc", "names": {"en": "Brakes", "ar": "البريكات", "ckb": "بریک", "es": "Frenos", "fr": "Freins"}}
    ],
    "items": [
      {"id": "no_start", "area": "start", "urgency": "check_soon", "services": ["electrical", "diagnostics"],
       "text": {
         "en": {"title": "The engine does not start", "likely": ["A weak or flat battery", "Loose or corroded battery terminals", "A fault in the starter or its supply"], "steps": ["Turn the key and listen: a fast clicking or nothing at all points to the battery.", "Check that the battery terminals are tight and clean.", "Try a jump start or a charged battery.", "If the engine turns but will not catch, have it checked."]},
         "ar": {"title": "المحرك ما يشتغل", "likely": ["بطارية ضعيفة أو خالصة", "أقطاب البطارية رخوة أو مزنجرة", "عطل بالسلف أو بتغذيته"], "steps": ["دوّر المفتاح واسمع: طقطقة سريعة أو ولا صوت تدل على البطارية.", "تأكد إن أقطاب البطارية مشدودة ونظيفة.", "جرّب تشغيل بالكيبل أو بطارية مشحونة.", "إذا المحرك يدور بس ما يشتغل، خلّي يفحصوه."]},
         "ckb": {"title": "بزوێنەر داناگیرسێت", "likely": ["پاترییەکی لاواز یان بەتاڵ", "جەمسەری پاتری شل یان ژەنگاوی", "هەڵەیەک لە سەلف یان لە هێڵی کارەباکەیدا"], "steps": ["سویچەکە بسووڕێنە و گوێ بگرە: چرکەی خێرا یان هیچ دەنگێک ئاماژەیە بۆ پاتری.", "دڵنیابە جەمسەرەکانی پاتری توند و پاکن.", "بە کێبڵ یان پاترییەکی پڕکراو تاقی بکەرەوە.", "ئەگەر بزوێنەر دەسووڕێت بەڵام داناگیرسێت، با بیپشکنن."]},
         "es": {"title": "El motor no arranca", "likely": ["Batería débil o descargada", "Bornes de la batería flojos o sulfatados", "Una avería en el motor de arranque o su alimentación"], "steps": ["Gira la llave y escucha: un clic rápido o ningún sonido apunta a la batería.", "Comprueba que los bornes estén apretados y limpios.", "Prueba con pinzas o con una batería cargada.", "Si el motor gira pero no arranca, hazlo revisar."]},
         "fr": {"title": "Le moteur ne démarre pas", "likely": ["Batterie faible ou à plat", "Cosses de batterie desserrées ou oxydées", "Un défaut du démarreur ou de son alimentation"], "steps": ["Tournez la clé et écoutez : un cliquetis rapide ou aucun bruit désigne la batterie.", "Vérifiez que les cosses sont serrées et propres.", "Essayez avec des câbles ou une batterie chargée.", "Si le moteur tourne sans démarrer, faites-le contrôler."]}
       }},
      {"id": "brake_squeal", "area": "brakes", "urgency": "check_soon", "services": ["brakes"],
       "text": {
         "en": {"title": "The brakes squeal or grind", "likely": ["Worn brake pads", "Dust or rust on the discs", "Scored or worn discs"], "steps": ["Note whether the noise comes with every stop or only the first ones of the day.", "A grinding sound means metal on metal: have the pads checked without delay."]},
         "ar": {"title": "البريكات تصفّر أو تحكّ", "likely": ["فحمات بريك مستهلكة", "غبار أو زنجار على الديسكات", "ديسكات مخدوشة أو مستهلكة"], "steps": ["لاحظ إذا الصوت يطلع بكل وقفة أو بس بأول الوقفات باليوم.", "صوت الحكّ يعني حديد على حديد: افحص الفحمات بدون تأخير."]},
         "ckb": {"title": "بریکەکان فیکە یان خشە دەکەن", "likely": ["پارچەی بریکی سواو", "تەپوتۆز یان ژەنگ لەسەر دیسکەکان", "دیسکی خەتدار یان سواو"], "steps": ["سەرنج بدە ئایا دەنگەکە لەگەڵ هەموو وەستانێکە یان تەنها یەکەم وەستانەکانی ڕۆژ.", "دەنگی خشە واتە ئاسن لەسەر ئاسن: بێ دواکەوتن پارچەکان بپشکنە."]},
         "es": {"title": "Los frenos chirrían o rechinan", "likely": ["Pastillas de freno gastadas", "Polvo u óxido en los discos", "Discos rayados o gastados"], "steps": ["Fíjate si el ruido sale en cada frenada o solo en las primeras del día.", "Un roce metálico significa metal contra metal: revisa las pastillas sin demora."]},
         "fr": {"title": "Les freins sifflent ou grincent", "likely": ["Plaquettes usées", "Poussière ou rouille sur les disques", "Disques rayés ou usés"], "steps": ["Notez si le bruit vient à chaque freinage ou seulement aux premiers de la journée.", "Un grincement métallique signifie métal contre métal : faites vérifier les plaquettes sans attendre."]}
       }}
    ]
  }
})json");
}

// The question walk the service gives for "no_start" (in English).
inline rt::Json noStartWalk() {
    // Each option's "to" names a key in either "questions" or "ends", and the walk stops on
    // reaching an end, so a new option needs a target that exists in one of the two. The order of
    // options matters, because the test picks them by position: option 0 at q_sound leads to
    // q_lights, option 0 there leads to e_battery, and the test then expects the title "Most
    // likely the battery". That title is compared in English in the Arabic run as well. Option 1
    // at q_sound reaches e_fuel after a single answer, so paths differ in length. e_starter has an
    // empty "why", a card without an explanation.
    return rt::Json::parse(R"json({
  "start": "q_sound",
  "questions": {
    "q_sound": {"ask": "What happens when you turn the key?", "options": [
      {"label": "Clicking or nothing", "to": "q_lights"},
      {"label": "The engine turns but does not catch", "to": "e_fuel"}]},
    "q_lights": {"ask": "Do the dashboard lights come on brightly?", "options": [
      {"label": "Dim or not at all", "to": "e_battery"},
      {"label": "Yes, bright", "to": "e_starter"}]}
  },
  "ends": {
    "e_battery": {"title": "Most likely the battery", "why": "A flat battery cannot turn the starter or light the dashboard.", "urgency": "check_soon", "service": "electrical",
                  "steps": ["Clean and tighten the battery terminals.", "Jump start the car or charge the battery.", "Have the battery and charging tested."]},
    "e_starter": {"title": "The starter or its supply", "why": "", "urgency": "check_soon", "service": "diagnostics",
                  "steps": ["Have the starter and its cable checked."]},
    "e_fuel": {"title": "Fuel or ignition", "why": "The starter works, so the engine lacks fuel or spark.", "urgency": "check_soon", "service": "diagnostics",
               "steps": ["Check that there is fuel in the tank.", "Have the codes read."]}
  }
})json");
}

}  // namespace guides_test
