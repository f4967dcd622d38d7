# The wiring book's content: general knowledge that holds for cars in general,
# with honest words for how sure a place is. No make- or model-specific rule.
# Each text is given in the five languages: en, ar, ckb, es, fr.
LANGS = ["en", "ar", "ckb", "es", "fr"]

def t(en, ar, ckb, es, fr):
    return {"en": en, "ar": ar, "ckb": ckb, "es": es, "fr": fr}

W, H = 200, 400

# Zone rectangles per shape (top view, the front at the top).
def zones(rear_top, rear_h, tail_y, wide=0, bay=0):
    return {
        "bay_front": [40 - wide, 22, 120 + 2 * wide, 26],
        "bay_left": [26 - wide, 50, 48, 58 + bay],
        "bay_mid": [76, 50, 48, 58 + bay],
        "bay_right": [126 + wide, 50, 48, 58 + bay],
        "firewall": [40 - wide, 110 + bay, 120 + 2 * wide, 14],
        "dash_l": [30 - wide, 126 + bay, 62, 30],
        "dash_r": [108 + wide, 126 + bay, 62, 30],
        "kick_l": [14 - wide, 160 + bay, 24, 28],
        "kick_r": [162 + wide, 160 + bay, 24, 28],
        "door_fl": [4 - wide if wide < 4 else 0, 192 + bay, 14, 60],
        "door_fr": [182 + wide if wide < 4 else 196, 192 + bay, 14, 60],
        "seat_fl": [44 - wide, 178 + bay, 46, 50],
        "seat_fr": [110 + wide, 178 + bay, 46, 50],
        "floor": [92, 166 + bay, 16, 110],
        "rear": [40 - wide, rear_top, 120 + 2 * wide, rear_h],
        "tail": [30 - wide, tail_y, 140 + 2 * wide, 16],
    }

def draw(length, wide=0, bed=None):
    x = 20 - wide
    w = 160 + 2 * wide
    steps = [
        ["rect", "body", x, 12, w, length, 26],
        ["rect", "glass", x + 14, 112, w - 28, 26, 8],
        ["rect", "wheel", x - 8, 60, 12, 40, 4],
        ["rect", "wheel", x + w - 4, 60, 12, 40, 4],
        ["rect", "wheel", x - 8, length - 80, 12, 40, 4],
        ["rect", "wheel", x + w - 4, length - 80, 12, 40, 4],
        ["line", "trim", x + 10, 110, x + w - 10, 110],
    ]
    if bed:
        steps.append(["line", "trim", x + 6, bed, x + w - 6, bed])
    return steps

SHAPES = {
    "sedan": {"zones": zones(292, 62, 360), "draw": draw(370)},
    "hatchback": {"zones": zones(270, 48, 324), "draw": draw(332)},
    "suv": {"zones": zones(284, 70, 362, wide=3, bay=4), "draw": draw(372, wide=3)},
    "pickup": {"zones": zones(262, 100, 368, wide=3, bay=4), "draw": draw(378, wide=3, bed=254)},
    "van": {"zones": zones(240, 124, 370, wide=2), "draw": draw(384, wide=2)},
}

BODIES = {"sedan": "sedan", "coupe": "sedan", "convertible": "sedan", "hatchback": "hatchback", "wagon": "hatchback",
          "suv": "suv", "crossover": "suv", "pickup": "pickup", "truck": "pickup", "van": "van", "minivan": "van", "mpv": "van"}

HOW = {
    "usual": t("Usual place", "المكان المعتاد", "شوێنی ئاسایی", "Sitio habitual", "Emplacement habituel"),
    "often": t("Often here", "غالباً هنا", "زۆرجار لێرەیە", "A menudo aquí", "Souvent ici"),
    "some": t("On some cars", "ببعض السيارات", "لە هەندێک ئۆتۆمبێلدا", "En algunos coches", "Sur certaines voitures"),
    "known": t("Known for this car", "معروف لهاي السيارة", "بۆ ئەم ئۆتۆمبێلە زانراوە", "Conocido para este coche", "Connu pour cette voiture"),
}

ZONES = {
    "bay_front": t("Front of the engine bay", "مقدمة حجرة المحرك", "پێشەوەی ژووری بزوێنەر", "Parte delantera del vano motor", "Avant du compartiment moteur"),
    "bay_left": t("Engine bay, left side", "حجرة المحرك، الجهة اليسرى", "ژووری بزوێنەر، لای چەپ", "Vano motor, lado izquierdo", "Compartiment moteur, côté gauche"),
    "bay_mid": t("On the engine", "على المحرك", "لەسەر بزوێنەر", "Sobre el motor", "Sur le moteur"),
    "bay_right": t("Engine bay, right side", "حجرة المحرك، الجهة اليمنى", "ژووری بزوێنەر، لای ڕاست", "Vano motor, lado derecho", "Compartiment moteur, côté droit"),
    "firewall": t("Firewall (between engine and cabin)", "الجدار بين المحرك والصالون", "دیواری نێوان بزوێنەر و ژوورەوە", "Mampara (entre motor y habitáculo)", "Tablier (entre moteur et habitacle)"),
    "dash_l": t("Under the dashboard, left", "جوّه الطبلون، يسار", "ژێر داشبۆرد، چەپ", "Bajo el salpicadero, izquierda", "Sous la planche de bord, à gauche"),
    "dash_r": t("Under the dashboard, right", "جوّه الطبلون، يمين", "ژێر داشبۆرد، ڕاست", "Bajo el salpicadero, derecha", "Sous la planche de bord, à droite"),
    "kick_l": t("Left footwell side panel", "جانب مكان الرجلين، يسار", "تەنیشتی شوێنی پێ، چەپ", "Lateral del hueco de pies, izquierda", "Côté du plancher avant, à gauche"),
    "kick_r": t("Right footwell side panel", "جانب مكان الرجلين، يمين", "تەنیشتی شوێنی پێ، ڕاست", "Lateral del hueco de pies, derecha", "Côté du plancher avant, à droite"),
    "door_fl": t("Front left door", "الباب الأمامي اليسار", "دەرگای پێشەوەی چەپ", "Puerta delantera izquierda", "Porte avant gauche"),
    "door_fr": t("Front right door", "الباب الأمامي اليمين", "دەرگای پێشەوەی ڕاست", "Puerta delantera derecha", "Porte avant droite"),
    "seat_fl": t("Under the front left seat", "جوّه الكرسي الأمامي اليسار", "ژێر کورسی پێشەوەی چەپ", "Bajo el asiento delantero izquierdo", "Sous le siège avant gauche"),
    "seat_fr": t("Under the front right seat", "جوّه الكرسي الأمامي اليمين", "ژێر کورسی پێشەوەی ڕاست", "Bajo el asiento delantero derecho", "Sous le siège avant droit"),
    "floor": t("Centre tunnel, under the console", "النفق الوسطي، جوّه الكونسول", "تونێلی ناوەڕاست، ژێر کۆنسۆڵ", "Túnel central, bajo la consola", "Tunnel central, sous la console"),
    "rear": t("Boot or cargo area", "الصندوق الخلفي أو مكان الحمل", "سندووقی دواوە یان شوێنی بار", "Maletero o zona de carga", "Coffre ou zone de chargement"),
    "tail": t("Rear lamps", "الأضوية الخلفية", "گڵۆپەکانی دواوە", "Pilotos traseros", "Feux arrière"),
}
ZONES_RHD = {
    "dash_r": t("Under the dashboard, driver's side (right)", "جوّه الطبلون، جهة السايق (يمين)", "ژێر داشبۆرد، لای شۆفێر (ڕاست)", "Bajo el salpicadero, lado del conductor (derecha)", "Sous la planche de bord, côté conducteur (droite)"),
    "dash_l": t("Under the dashboard, passenger side (left)", "جوّه الطبلون، جهة الراكب (يسار)", "ژێر داشبۆرد، لای سەرنشین (چەپ)", "Bajo el salpicadero, lado del pasajero (izquierda)", "Sous la planche de bord, côté passager (gauche)"),
}

# key, group, circuit, filters, places, words [name, description]
PARTS = [
    ("battery", "power", "feed_fused", {}, [["bay_left", "usual"], ["rear", "some"], ["seat_fr", "some"]],
     t(["12 V battery", "Feeds everything while the engine is off and starts the car."],
       ["بطارية 12 فولت", "تغذي كل شي والمحرك طافي وتشغّل السيارة."],
       ["باتری 12 ڤۆڵت", "کاتێک بزوێنەر کوژاوەیە هەموو شتێک پێ دەدات و ئۆتۆمبێلەکە هەڵدەکات."],
       ["Batería de 12 V", "Alimenta todo con el motor parado y arranca el coche."],
       ["Batterie 12 V", "Alimente tout moteur arrêté et fait démarrer la voiture."])),
    ("main_fuse", "power", "feed_fused", {}, [["@battery", "usual"]],
     t(["Main fuse", "The large fuse near the battery that protects the main feed."],
       ["الفيوز الرئيسي", "الفيوز الكبير يم البطارية اللي يحمي التغذية الرئيسية."],
       ["فیوزی سەرەکی", "فیوزە گەورەکەی نزیک باتری کە تەزووی سەرەکی دەپارێزێت."],
       ["Fusible principal", "El fusible grande junto a la batería que protege la alimentación principal."],
       ["Fusible principal", "Le gros fusible près de la batterie qui protège l’alimentation principale."])),
    ("fuse_bay", "power", "feed_fused", {}, [["bay_right", "often"], ["bay_left", "some"]],
     t(["Engine bay fuse box", "Fuses and relays for the engine, fan, lamps and horn."],
       ["علبة فيوزات المحرك", "فيوزات وريليات للمحرك والمروحة والأضوية والهورن."],
       ["سندووقی فیوزی ژووری بزوێنەر", "فیوز و ڕیلەی بزوێنەر، پانکە، گڵۆپ و هۆڕن."],
       ["Caja de fusibles del motor", "Fusibles y relés del motor, ventilador, luces y claxon."],
       ["Boîte à fusibles moteur", "Fusibles et relais du moteur, du ventilateur, des feux et de l’avertisseur."])),
    ("fuse_cabin", "power", "feed_fused", {}, [["kick_l", "often"], ["dash_l", "often"], ["dash_r", "some"]],
     t(["Cabin fuse box", "Fuses for the cabin: radio, sockets, windows, locks."],
       ["علبة فيوزات الصالون", "فيوزات الصالون: الراديو، الولاعة، الجامات، القفل."],
       ["سندووقی فیوزی ژوورەوە", "فیوزی ژوورەوە: ڕادیۆ، سۆکێت، پەنجەرە، قفڵ."],
       ["Caja de fusibles del habitáculo", "Fusibles del habitáculo: radio, tomas, elevalunas, cierres."],
       ["Boîte à fusibles habitacle", "Fusibles de l’habitacle : radio, prises, lève-vitres, serrures."])),
    ("gnd_engine", "power", "ground", {}, [["bay_mid", "usual"]],
     t(["Engine ground strap", "The braid or cable between engine and body; a loose one gives odd faults."],
       ["سلك أرضي المحرك", "الشريط أو السلك بين المحرك والبدي؛ إذا رخو يسبب أعطال غريبة."],
       ["وایەری زەوی بزوێنەر", "پەتەکە یان وایەرەکەی نێوان بزوێنەر و لەش؛ ئەگەر شل بێت کێشەی سەیر دروست دەکات."],
       ["Masa del motor", "La trenza o cable entre motor y carrocería; si está floja da fallos raros."],
       ["Masse moteur", "La tresse ou le câble entre moteur et caisse ; desserrée, elle cause des pannes bizarres."])),
    ("gnd_body", "power", "ground", {}, [["kick_l", "often"], ["kick_r", "some"], ["rear", "some"]],
     t(["Body ground point", "A bolt on the body where cabin grounds meet."],
       ["نقطة أرضي البدي", "برغي على البدي تتجمع عليه أسلاك الأرضي."],
       ["خاڵی زەوی لەش", "بورغییەک لەسەر لەش کە وایەرەکانی زەوی ژوورەوە لێی کۆدەبنەوە."],
       ["Punto de masa de carrocería", "Un tornillo en la carrocería donde se juntan las masas del habitáculo."],
       ["Point de masse caisse", "Un boulon sur la caisse où se rejoignent les masses de l’habitacle."])),
    ("starter", "power", "actuator_switched", {"pt": ["ice"]}, [["bay_mid", "usual"]],
     t(["Starter motor", "Turns the engine to start it; bolted low on the engine."],
       ["السلف", "يدوّر المحرك حتى يشتغل؛ مربوط جوّه على المحرك."],
       ["سەلف", "بزوێنەر دەسوڕێنێت بۆ هەڵکردن؛ لە خوارەوەی بزوێنەر بەستراوە."],
       ["Motor de arranque", "Hace girar el motor para arrancarlo; va abajo en el motor."],
       ["Démarreur", "Fait tourner le moteur pour le lancer ; fixé en bas du moteur."])),
    ("alternator", "power", None, {"pt": ["ice"]}, [["bay_mid", "usual"]],
     t(["Alternator", "Charges the battery while the engine runs; driven by the belt."],
       ["الدينمو", "يشحن البطارية والمحرك شغال؛ يدور بالسير."],
       ["داینەمۆ", "کاتێک بزوێنەر کار دەکات باتری پڕ دەکاتەوە؛ بە قایش دەسوڕێت."],
       ["Alternador", "Carga la batería con el motor en marcha; movido por la correa."],
       ["Alternateur", "Recharge la batterie moteur tournant ; entraîné par la courroie."])),
    ("ecu", "engine", None, {}, [["bay_right", "often"], ["firewall", "some"], ["kick_r", "some"]],
     t(["Engine control unit", "The engine computer: reads the sensors and drives injectors and coils."],
       ["كمبيوتر المحرك", "يقرا الحساسات ويشغّل البخاخات والكويلات."],
       ["کۆمپیوتەری بزوێنەر", "هەستەوەرەکان دەخوێنێتەوە و بەخاخ و کۆیڵەکان کار پێدەکات."],
       ["Centralita del motor", "El ordenador del motor: lee los sensores y manda inyectores y bobinas."],
       ["Calculateur moteur", "L’ordinateur du moteur : lit les capteurs et commande injecteurs et bobines."])),
    ("crank_sensor", "engine", "sensor_3wire", {"pt": ["ice", "hev", "phev"]}, [["bay_mid", "usual"]],
     t(["Crankshaft position sensor", "Tells the engine computer that the engine turns and how fast."],
       ["حساس الكرنك", "يگول لكمبيوتر المحرك إن المحرك يدور وبأي سرعة."],
       ["هەستەوەری کرانک", "بە کۆمپیوتەری بزوێنەر دەڵێت بزوێنەر دەسوڕێت و بە چ خێراییەک."],
       ["Sensor de posición del cigüeñal", "Indica a la centralita que el motor gira y a qué velocidad."],
       ["Capteur de position vilebrequin", "Indique au calculateur que le moteur tourne et à quelle vitesse."])),
    ("coolant_sensor", "engine", "sensor_2wire", {"pt": ["ice", "hev", "phev"]}, [["bay_mid", "usual"]],
     t(["Coolant temperature sensor", "Reads the engine's temperature for the fuel mix, the fan and the gauge."],
       ["حساس حرارة الماي", "يقرا حرارة المحرك للخلطة والمروحة والعداد."],
       ["هەستەوەری گەرمی ئاو", "گەرمی بزوێنەر دەخوێنێتەوە بۆ تێکەڵە، پانکە و پیشاندەر."],
       ["Sensor de temperatura del refrigerante", "Lee la temperatura del motor para la mezcla, el ventilador y el indicador."],
       ["Sonde de température de liquide", "Lit la température du moteur pour le mélange, le ventilateur et la jauge."])),
    ("injectors", "engine", "injector", {"pt": ["ice", "hev", "phev"]}, [["bay_mid", "usual"]],
     t(["Fuel injectors", "Spray fuel into the engine, one per cylinder, opened by the engine computer."],
       ["البخاخات", "ترش البانزين بالمحرك، وحدة لكل سلندر، يفتحها كمبيوتر المحرك."],
       ["بەخاخەکان", "سووتەمەنی دەڕژێنن بۆ ناو بزوێنەر، یەکێک بۆ هەر سلیندەرێک."],
       ["Inyectores", "Pulverizan combustible en el motor, uno por cilindro, abiertos por la centralita."],
       ["Injecteurs", "Pulvérisent le carburant dans le moteur, un par cylindre, ouverts par le calculateur."])),
    ("coils", "engine", "ignition_coil", {"pt": ["ice", "hev", "phev"], "only": "petrol"}, [["bay_mid", "usual"]],
     t(["Ignition coils", "Make the spark for the spark plugs of a petrol engine."],
       ["الكويلات", "تسوي الشرارة للبلكات بمحرك البانزين."],
       ["کۆیڵەکان", "پریشک دروست دەکەن بۆ بڵکەکانی بزوێنەری بەنزین."],
       ["Bobinas de encendido", "Crean la chispa para las bujías de un motor de gasolina."],
       ["Bobines d’allumage", "Produisent l’étincelle des bougies d’un moteur essence."])),
    ("glow_plugs", "engine", None, {"only": "diesel"}, [["bay_mid", "usual"]],
     t(["Glow plugs", "Warm the cylinders of a diesel engine for a cold start."],
       ["البواجي الحرارية", "تدفي سلندرات محرك الديزل حتى يشتغل بالبرد."],
       ["بڵکی گەرمکەرەوە", "سلیندەرەکانی بزوێنەری دیزڵ گەرم دەکەن بۆ هەڵکردن لە ساردیدا."],
       ["Bujías de precalentamiento", "Calientan los cilindros de un diésel para arrancar en frío."],
       ["Bougies de préchauffage", "Chauffent les cylindres d’un diesel pour un démarrage à froid."])),
    ("fan", "engine", "actuator_switched", {}, [["bay_front", "usual"]],
     t(["Radiator fan", "Pulls air through the radiator when the car stands or the A/C runs."],
       ["مروحة الرديتر", "تسحب هوا من الرديتر لما السيارة واگفة أو المكيف شغال."],
       ["پانکەی ڕادیەیتەر", "هەوا بە ڕادیەیتەردا ڕادەکێشێت کاتێک ئۆتۆمبێل وەستاوە یان سپلیت کار دەکات."],
       ["Ventilador del radiador", "Hace pasar aire por el radiador con el coche parado o el aire acondicionado en marcha."],
       ["Ventilateur de radiateur", "Fait passer l’air dans le radiateur à l’arrêt ou quand la climatisation tourne."])),
    ("headlamps", "lights", None, {}, [["bay_front", "usual"]],
     t(["Headlamps", "The front lamps, fed through fuses and relays of the engine bay box."],
       ["الگلوبات الأمامية", "الأضوية الگدامية، تتغذى من فيوزات وريليات علبة المحرك."],
       ["گڵۆپەکانی پێشەوە", "گڵۆپەکانی پێشەوە، لە فیوز و ڕیلەکانی سندووقی بزوێنەرەوە تەزوو وەردەگرن."],
       ["Faros", "Las luces delanteras, alimentadas por fusibles y relés de la caja del motor."],
       ["Projecteurs", "Les feux avant, alimentés par les fusibles et relais de la boîte moteur."])),
    ("tail_lamps", "lights", None, {}, [["tail", "usual"]],
     t(["Rear lamps", "Brake, tail, indicator and reverse lamps; grounded near the rear."],
       ["الأضوية الخلفية", "ضوء البريك والخلفي والإشارة والريوس؛ أرضيها يم الخلف."],
       ["گڵۆپەکانی دواوە", "گڵۆپی بریک، دواوە، ئاماژە و پاشەوە؛ زەوییان لە نزیک دواوەیە."],
       ["Pilotos traseros", "Freno, posición, intermitente y marcha atrás; con masa cerca de la parte trasera."],
       ["Feux arrière", "Stop, position, clignotant et recul ; mis à la masse près de l’arrière."])),
    ("abs_unit", "safety", None, {}, [["bay_left", "often"], ["bay_right", "some"]],
     t(["ABS unit", "The brake pump and valves with their computer, near the brake pipes."],
       ["وحدة الـABS", "مضخة وصمامات البريك ويا كمبيوترها، يم بواري البريك."],
       ["یەکەی ABS", "پەمپ و دەریچەکانی بریک لەگەڵ کۆمپیوتەرەکەی، نزیک بۆرییەکانی بریک."],
       ["Unidad ABS", "La bomba y válvulas de freno con su centralita, junto a los tubos de freno."],
       ["Bloc ABS", "La pompe et les valves de frein avec leur calculateur, près des conduites de frein."])),
    ("airbag_unit", "safety", None, {}, [["floor", "usual"]],
     t(["Airbag unit", "The airbag computer, usually in the middle under the console."],
       ["وحدة الإيرباگ", "كمبيوتر الإيرباگ، عادةً بالنص جوّه الكونسول."],
       ["یەکەی ئێربەگ", "کۆمپیوتەری ئێربەگ، زۆرجار لە ناوەڕاست لە ژێر کۆنسۆڵ."],
       ["Unidad del airbag", "La centralita del airbag, casi siempre en el centro bajo la consola."],
       ["Calculateur d’airbag", "Le calculateur d’airbag, en général au centre sous la console."])),
    ("bcm", "body", None, {}, [["dash_l", "often"], ["kick_l", "some"]],
     t(["Body control module", "Runs lamps, locks, wipers and windows; often beside the cabin fuses."],
       ["وحدة التحكم بالبدي", "تشغّل الأضوية والقفل والمساحات والجامات؛ غالباً يم فيوزات الصالون."],
       ["یەکەی کۆنترۆڵی لەش", "گڵۆپ، قفڵ، پاککەرەوە و پەنجەرەکان بەڕێوە دەبات؛ زۆرجار لە تەنیشت فیوزەکانی ژوورەوە."],
       ["Módulo de carrocería", "Gobierna luces, cierres, limpiaparabrisas y elevalunas; a menudo junto a los fusibles del habitáculo."],
       ["Boîtier de carrosserie", "Commande feux, serrures, essuie-glaces et vitres ; souvent à côté des fusibles habitacle."])),
    ("obd_socket", "network", "can_pair", {}, [["dash_l", "usual"]],
     t(["OBD socket", "The 16-pin diagnostic socket, within reach of the driver's seat."],
       ["سوكيت الـOBD", "سوكيت الفحص أبو 16 رجل، قريب من كرسي السايق."],
       ["سۆکێتی OBD", "سۆکێتی پشکنینی 16 پین، نزیک کورسی شۆفێر."],
       ["Toma OBD", "La toma de diagnosis de 16 pines, al alcance del asiento del conductor."],
       ["Prise OBD", "La prise de diagnostic à 16 broches, à portée du siège conducteur."])),
    ("hv_battery", "hv", None, {"pt": ["hev", "phev", "bev"]}, [["floor", "often"], ["rear", "often"]],
     t(["High-voltage battery", "Feeds the drive motor. Orange cables: never open or cut them."],
       ["بطارية الفولتية العالية", "تغذي ماطور الحركة. الأسلاك البرتقالية: لا تفتحها ولا تگصها أبداً."],
       ["باتری ڤۆڵتی بەرز", "مەکینەی جووڵە پێ دەدات. وایەرە پرتەقاڵییەکان: هەرگیز مەیانکەرەوە و مەیانبڕە."],
       ["Batería de alta tensión", "Alimenta el motor eléctrico. Cables naranjas: no los abras ni los cortes nunca."],
       ["Batterie haute tension", "Alimente le moteur de traction. Câbles orange : ne jamais les ouvrir ni les couper."])),
    ("dcdc", "hv", None, {"pt": ["hev", "phev", "bev"]}, [["bay_left", "often"], ["bay_right", "some"], ["rear", "some"]],
     t(["DC-DC converter", "Charges the 12 V battery from the high-voltage battery, in place of an alternator."],
       ["محول DC-DC", "يشحن بطارية 12 فولت من بطارية الفولتية العالية بدل الدينمو."],
       ["گۆڕەری DC-DC", "باتری 12 ڤۆڵت لە باتری ڤۆڵتی بەرزەوە پڕ دەکاتەوە لە جیاتی داینەمۆ."],
       ["Convertidor CC-CC", "Carga la batería de 12 V desde la de alta tensión, en lugar de un alternador."],
       ["Convertisseur CC-CC", "Recharge la batterie 12 V depuis la batterie haute tension, à la place d’un alternateur."])),
]

# Rules: general ones only (no maker or model).
RULES = [
    {"shape": ["van", "pickup"], "set": {"fuse_cabin": [["dash_l", "often"], ["kick_l", "some"]]}},
    {"diesel": True, "set": {}, "watch": ["glow_plugs"]},
    {"years": [None, 2005], "set": {"obd_socket": [["dash_l", "often"], ["floor", "some"], ["dash_r", "some"]]}},
    {"pt": ["bev"], "set": {"battery": [["bay_left", "often"], ["rear", "some"]]}},
]

CHECKS = {
    "volt_rest": t("Engine off: about 12.4–12.7 V across the battery.", "المحرك طافي: حوالي 12.4–12.7 فولت على البطارية.", "بزوێنەر کوژاوە: نزیکەی 12.4–12.7 ڤۆڵت لەسەر باتری.", "Motor parado: unos 12,4–12,7 V en la batería.", "Moteur arrêté : environ 12,4–12,7 V aux bornes de la batterie."),
    "volt_run": t("Engine running: about 13.8–14.7 V across the battery.", "المحرك شغال: حوالي 13.8–14.7 فولت على البطارية.", "بزوێنەر کار دەکات: نزیکەی 13.8–14.7 ڤۆڵت لەسەر باتری.", "Motor en marcha: unos 13,8–14,7 V en la batería.", "Moteur tournant : environ 13,8–14,7 V aux bornes de la batterie."),
    "fuse_both": t("Both sides of the fuse show battery voltage.", "الجهتين من الفيوز يبينن فولتية البطارية.", "هەردوو لای فیوزەکە ڤۆڵتی باتری پیشان دەدەن.", "Los dos lados del fusible dan la tensión de batería.", "Les deux côtés du fusible donnent la tension batterie."),
    "ground_drop": t("Cranking: less than 0.3 V between battery minus and the part's body.", "وقت التشغيل: أقل من 0.3 فولت بين سالب البطارية وجسم القطعة.", "لە کاتی هەڵکردندا: کەمتر لە 0.3 ڤۆڵت لە نێوان نێگەتیڤی باتری و لەشی پارچەکە.", "Al arrancar: menos de 0,3 V entre el negativo de la batería y el cuerpo de la pieza.", "Au démarrage : moins de 0,3 V entre le moins batterie et le corps de la pièce."),
    "start_signal": t("Key at start: battery voltage reaches the starter's small terminal.", "المفتاح على التشغيل: فولتية البطارية توصل لطرف السلف الصغير.", "کلیل لەسەر هەڵکردن: ڤۆڵتی باتری دەگاتە سەری بچووکی سەلف.", "Llave en arranque: la tensión de batería llega al borne pequeño del motor de arranque.", "Clé sur démarrage : la tension batterie arrive à la petite borne du démarreur."),
    "sensor_signal": t("Read the signal with the engine cranking or running; it must change with speed.", "اقرا الإشارة والمحرك يدور؛ لازم تتغير ويا السرعة.", "ئاماژەکە بخوێنەوە کاتێک بزوێنەر دەسوڕێت؛ دەبێت لەگەڵ خێرایی بگۆڕێت.", "Lee la señal con el motor girando; debe cambiar con el régimen.", "Lisez le signal moteur tournant ; il doit varier avec le régime."),
    "sensor_temp": t("Resistance falls as the engine warms up.", "المقاومة تنزل كل ما المحرك يحمى.", "بەرگری کەم دەبێتەوە کاتێک بزوێنەر گەرم دەبێت.", "La resistencia baja a medida que el motor se calienta.", "La résistance baisse quand le moteur chauffe."),
    "injector_ohm": t("Injector unplugged: its coil resistance as the service data gives it.", "البخاخ مفصول: مقاومة الملف حسب بيانات الصيانة.", "بەخاخ جیاکراوە: بەرگری کۆیڵەکەی وەک زانیاری چاککردنەوە دەیدات.", "Inyector desenchufado: la resistencia de su bobina según los datos de servicio.", "Injecteur débranché : résistance de sa bobine selon les données constructeur."),
    "coil_feed": t("Ignition on: battery voltage on the coil's feed pin.", "السويچ شغال: فولتية البطارية على رجل تغذية الكويل.", "سویچ داگیرساوە: ڤۆڵتی باتری لەسەر پینی تەزووی کۆیڵەکە.", "Contacto puesto: tensión de batería en el pin de alimentación de la bobina.", "Contact mis : tension batterie sur la broche d’alimentation de la bobine."),
    "glow_feed": t("During preheat: battery voltage at the glow plug feed.", "وقت التسخين: فولتية البطارية على تغذية البواجي.", "لە کاتی گەرمکردنەوەدا: ڤۆڵتی باتری لەسەر تەزووی بڵکەکان.", "Durante el precalentamiento: tensión de batería en la alimentación de las bujías.", "Pendant le préchauffage : tension batterie à l’alimentation des bougies."),
    "fan_run": t("Fan runs when fed straight from the battery through a fused lead.", "المروحة تدور لما تنربط على البطارية مباشرة بسلك بيه فيوز.", "پانکەکە دەسوڕێت کاتێک ڕاستەوخۆ بە وایەرێکی فیوزدار بە باتری دەبەسترێت.", "El ventilador gira alimentado directo de la batería con un cable con fusible.", "Le ventilateur tourne alimenté directement par la batterie via un fil avec fusible."),
    "lamp_feed": t("Lamp switched on: battery voltage at the lamp's plug.", "الضوء شغال: فولتية البطارية على فيشة الگلوب.", "گڵۆپ داگیرساوە: ڤۆڵتی باتری لەسەر فیشەی گڵۆپەکە.", "Luz encendida: tensión de batería en el conector de la lámpara.", "Feu allumé : tension batterie à la prise de la lampe."),
    "can_ohm": t("Battery disconnected: about 60 ohms between pins 6 and 14 of the OBD socket.", "البطارية مفصولة: حوالي 60 أوم بين الرجل 6 و14 بسوكيت الـOBD.", "باتری جیاکراوە: نزیکەی 60 ئۆم لە نێوان پینی 6 و 14ی سۆکێتی OBD.", "Batería desconectada: unos 60 ohmios entre los pines 6 y 14 de la toma OBD.", "Batterie débranchée : environ 60 ohms entre les broches 6 et 14 de la prise OBD."),
    "can_res": t("Battery disconnected: about 60 ohms between pins 6 and 14; about 120 ohms means one end resistor or its module is cut off, near 0 ohms that the two lines touch.", "البطارية مفصولة: حوالي 60 أوم بين الرجل 6 و14؛ حوالي 120 أوم يعني مقاومة طرف أو وحدتها مگطوعة، وقريب 0 أوم يعني الخطين لازگين.", "باتری جیاکراوە: نزیکەی 60 ئۆم لە نێوان پینی 6 و 14؛ نزیکەی 120 ئۆم واتە یەکێک لە بەرگرییەکانی کۆتایی یان یەکەکەی پچڕاوە، نزیک 0 ئۆم واتە هەردوو هێڵەکە بەریەک کەوتوون.", "Batería desconectada: unos 60 ohmios entre los pines 6 y 14; unos 120 ohmios: falta una resistencia final o su módulo; casi 0 ohmios: las dos líneas se tocan.", "Batterie débranchée : environ 60 ohms entre les broches 6 et 14 ; environ 120 ohms : une résistance de fin de ligne ou son module est coupé ; près de 0 ohms : les deux lignes se touchent."),
    "can_volt": t("Ignition on: pins 6 and 14 each read about 2.5 V to ground; a line stuck at 0 V or 12 V is shorted.", "السويچ شغال: الرجل 6 و14 كل وحدة حوالي 2.5 فولت للأرضي؛ خط واگف على 0 أو 12 فولت ماسك.", "سویچ داگیرساوە: پینەکانی 6 و 14 هەر یەکەیان نزیکەی 2.5 ڤۆڵت بۆ زەوی دەخوێننەوە؛ هێڵێک کە لەسەر 0 یان 12 ڤۆڵت ماوەتەوە کورتە.", "Contacto puesto: los pines 6 y 14 dan cada uno unos 2,5 V a masa; una línea fija a 0 V o 12 V está en corto.", "Contact mis : les broches 6 et 14 donnent chacune environ 2,5 V à la masse ; une ligne bloquée à 0 V ou 12 V est en court-circuit."),
    "obd_power": t("Battery voltage between pin 16 and pins 4 and 5 of the OBD socket.", "فولتية البطارية بين الرجل 16 والرجلين 4 و5 بسوكيت الـOBD.", "ڤۆڵتی باتری لە نێوان پینی 16 و پینەکانی 4 و 5ی سۆکێتی OBD.", "Tensión de batería entre el pin 16 y los pines 4 y 5 de la toma OBD.", "Tension batterie entre la broche 16 et les broches 4 et 5 de la prise OBD."),
    "module_scan": t("A scan tool sees the module; read its codes before anything else.", "جهاز الفحص يشوف الوحدة؛ اقرا أكوادها قبل كل شي.", "ئامێری پشکنین یەکەکە دەبینێت؛ پێش هەموو شتێک کۆدەکانی بخوێنەوە.", "Un equipo de diagnosis ve el módulo; lee sus códigos antes que nada.", "Un outil de diagnostic voit le module ; lisez ses codes avant tout."),
    "hv_leave": t("High voltage: leave it to a trained technician.", "فولتية عالية: اتركها لفني مدرّب.", "ڤۆڵتی بەرز: بەجێی بهێڵە بۆ تەکنیکارێکی ڕاهێنراو.", "Alta tensión: déjalo a un técnico formado.", "Haute tension : laissez-la à un technicien formé."),
}
LABELS = {
    "b_plus": t("Battery plus", "موجب البطارية", "پۆزەتیڤی باتری", "Positivo de batería", "Plus batterie"),
    "b_minus": t("Battery minus", "سالب البطارية", "نێگەتیڤی باتری", "Negativo de batería", "Moins batterie"),
}

# key, filters, needs, steps [part, role, check(, label)], circuit, codes, words
SYSTEMS = [
    ("charging", {"pt": ["ice"]}, ["battery", "alternator"],
     [["battery", "v12", "volt_rest", "b_plus"], ["alternator", "v12", "volt_run"], ["main_fuse", "v12", "fuse_both"], ["gnd_engine", "gnd", "ground_drop"]],
     "feed_fused", ["P0560-P0563", "P0620-P0622"],
     t(["Charging", "Battery, alternator and the main feed between them."], ["الشحن", "البطارية والدينمو والتغذية الرئيسية بيناتهم."], ["پڕکردنەوە", "باتری، داینەمۆ و تەزووی سەرەکی لە نێوانیاندا."], ["Carga", "Batería, alternador y la alimentación principal entre ellos."], ["Charge", "Batterie, alternateur et l’alimentation principale entre eux."])),
    ("charging_hv", {"pt": ["hev", "phev", "bev"]}, ["battery", "dcdc"],
     [["battery", "v12", "volt_rest", "b_plus"], ["main_fuse", "v12", "fuse_both"], ["dcdc", "hv", "hv_leave"]],
     "feed_fused", ["P0560-P0563"],
     t(["12 V charging", "The 12 V battery kept charged by the DC-DC converter."], ["شحن 12 فولت", "بطارية 12 فولت يشحنها محول DC-DC."], ["پڕکردنەوەی 12 ڤۆڵت", "باتری 12 ڤۆڵت کە گۆڕەری DC-DC پڕی دەکاتەوە."], ["Carga de 12 V", "La batería de 12 V, cargada por el convertidor CC-CC."], ["Charge 12 V", "La batterie 12 V, rechargée par le convertisseur CC-CC."])),
    ("starting", {"pt": ["ice"]}, ["battery", "starter"],
     [["battery", "v12", "volt_rest", "b_plus"], ["main_fuse", "v12", "fuse_both"], ["starter", "v12sw", "start_signal"], ["gnd_engine", "gnd", "ground_drop", "b_minus"]],
     "actuator_switched", ["P0615-P0617"],
     t(["Starting", "Battery, starter and the start signal."], ["التشغيل", "البطارية والسلف وإشارة التشغيل."], ["هەڵکردن", "باتری، سەلف و ئاماژەی هەڵکردن."], ["Arranque", "Batería, motor de arranque y la señal de arranque."], ["Démarrage", "Batterie, démarreur et le signal de démarrage."])),
    ("crank_signal", {}, ["crank_sensor", "ecu"],
     [["crank_sensor", "sig", "sensor_signal"], ["ecu", "ref5", "module_scan"], ["gnd_engine", "gnd", "ground_drop"]],
     "sensor_3wire", ["P0335-P0339"],
     t(["Crankshaft signal", "The engine speed signal the engine computer needs to run the engine."], ["إشارة الكرنك", "إشارة سرعة المحرك اللي يحتاجها الكمبيوتر حتى يشغّل المحرك."], ["ئاماژەی کرانک", "ئاماژەی خێرایی بزوێنەر کە کۆمپیوتەر پێویستی پێیەتی بۆ کارکردنی بزوێنەر."], ["Señal del cigüeñal", "La señal de régimen que la centralita necesita para hacer funcionar el motor."], ["Signal vilebrequin", "Le signal de régime dont le calculateur a besoin pour faire tourner le moteur."])),
    ("coolant_temp", {}, ["coolant_sensor", "ecu"],
     [["coolant_sensor", "sig", "sensor_temp"], ["ecu", "ref5", "module_scan"]],
     "sensor_2wire", ["P0115-P0119"],
     t(["Coolant temperature", "The temperature reading used for fuel, fan and gauge."], ["حرارة الماي", "قراءة الحرارة اللي تنستخدم للبانزين والمروحة والعداد."], ["گەرمی ئاو", "خوێندنەوەی گەرمی کە بۆ سووتەمەنی، پانکە و پیشاندەر بەکاردێت."], ["Temperatura del refrigerante", "La lectura de temperatura para combustible, ventilador e indicador."], ["Température de liquide", "La mesure de température pour le carburant, le ventilateur et la jauge."])),
    ("injection", {}, ["injectors", "ecu"],
     [["fuse_bay", "v12sw", "fuse_both"], ["injectors", "ctl", "injector_ohm"], ["ecu", "ctl", "module_scan"]],
     "injector", ["P0200-P0212", "P0300-P0312"],
     t(["Fuel injection", "Injector feed and the engine computer's control wires."], ["حقن الوقود", "تغذية البخاخات وأسلاك تحكم الكمبيوتر."], ["پاشاندنی سووتەمەنی", "تەزووی بەخاخەکان و وایەرەکانی کۆنترۆڵی کۆمپیوتەر."], ["Inyección", "Alimentación de inyectores y los cables de mando de la centralita."], ["Injection", "Alimentation des injecteurs et fils de commande du calculateur."])),
    ("ignition", {}, ["coils", "ecu"],
     [["fuse_bay", "v12sw", "fuse_both"], ["coils", "v12sw", "coil_feed"], ["ecu", "ctl", "module_scan"], ["gnd_engine", "gnd", "ground_drop"]],
     "ignition_coil", ["P0300-P0312", "P0351-P0362"],
     t(["Ignition", "Coil feed, coil control and the engine ground."], ["الإشعال", "تغذية الكويلات وتحكمها وأرضي المحرك."], ["داگیرساندن", "تەزووی کۆیڵ، کۆنترۆڵی کۆیڵ و زەوی بزوێنەر."], ["Encendido", "Alimentación de bobinas, su mando y la masa del motor."], ["Allumage", "Alimentation des bobines, leur commande et la masse moteur."])),
    ("glow", {}, ["glow_plugs"],
     [["fuse_bay", "v12", "fuse_both"], ["glow_plugs", "v12sw", "glow_feed"], ["gnd_engine", "gnd", "ground_drop"]],
     None, ["P0380-P0384", "P0670-P0684"],
     t(["Glow plugs", "Preheat feed of a diesel engine."], ["البواجي الحرارية", "تغذية التسخين بمحرك الديزل."], ["بڵکی گەرمکەرەوە", "تەزووی گەرمکردنەوەی بزوێنەری دیزڵ."], ["Precalentamiento", "Alimentación de precalentamiento de un diésel."], ["Préchauffage", "Alimentation de préchauffage d’un diesel."])),
    ("cooling_fan", {}, ["fan"],
     [["fuse_bay", "v12", "fuse_both"], ["fan", "ctl", "fan_run"], ["gnd_body", "gnd", "ground_drop"]],
     "actuator_switched", ["P0480-P0485"],
     t(["Cooling fan", "Fan relay, fuse and the fan itself."], ["مروحة التبريد", "ريلي المروحة وفيوزها والمروحة نفسها."], ["پانکەی ساردکردنەوە", "ڕیلەی پانکە، فیوزەکەی و پانکەکە خۆی."], ["Ventilador", "Relé del ventilador, su fusible y el propio ventilador."], ["Ventilateur", "Relais du ventilateur, son fusible et le ventilateur lui-même."])),
    ("lighting", {}, ["headlamps"],
     [["fuse_bay", "v12", "fuse_both"], ["headlamps", "v12sw", "lamp_feed"], ["tail_lamps", "v12sw", "lamp_feed"], ["gnd_body", "gnd", "ground_drop"]],
     None, [],
     t(["Lamps", "Lamp fuses, their feed and the body grounds."], ["الأضوية", "فيوزات الأضوية وتغذيتها وأرضي البدي."], ["گڵۆپەکان", "فیوزی گڵۆپەکان، تەزووەکەیان و زەوییەکانی لەش."], ["Luces", "Fusibles de las luces, su alimentación y las masas de carrocería."], ["Éclairage", "Fusibles des feux, leur alimentation et les masses de caisse."])),
    ("network", {}, ["obd_socket"],
     [["obd_socket", "v12", "obd_power"], ["obd_socket", "canh", "can_ohm"], ["bcm", "canh", "module_scan"], ["ecu", "canh", "module_scan"]],
     "can_pair", ["U0001-U0300"],
     t(["Data network", "The CAN pair that joins the modules and the OBD socket."], ["شبكة البيانات", "زوج الـCAN اللي يربط الوحدات وسوكيت الـOBD."], ["تۆڕی داتا", "جووتی CAN کە یەکەکان و سۆکێتی OBD بەیەکەوە دەبەستێت."], ["Red de datos", "El par CAN que une los módulos y la toma OBD."], ["Réseau de données", "La paire CAN qui relie les modules et la prise OBD."])),
    ("brakes_abs", {}, ["abs_unit"],
     [["fuse_bay", "v12", "fuse_both"], ["abs_unit", "canh", "module_scan"], ["gnd_body", "gnd", "ground_drop"]],
     None, ["U0121"],
     t(["ABS", "The ABS unit's feed, ground and network link."], ["الـABS", "تغذية وحدة الـABS وأرضيها وربطها بالشبكة."], ["ABS", "تەزوو، زەوی و بەستنەوەی تۆڕی یەکەی ABS."], ["ABS", "Alimentación, masa y enlace de red de la unidad ABS."], ["ABS", "Alimentation, masse et liaison réseau du bloc ABS."])),
    ("airbag", {}, ["airbag_unit"],
     [["airbag_unit", "canh", "module_scan"]],
     None, ["U0151"],
     t(["Airbags", "Leave airbag wiring alone: read the codes and see a workshop."], ["الإيرباگ", "لا تلعب بأسلاك الإيرباگ: اقرا الأكواد وروح لمحل تصليح."], ["ئێربەگ", "دەست لە وایەرەکانی ئێربەگ مەدە: کۆدەکان بخوێنەوە و بڕۆ بۆ گەراج."], ["Airbags", "No toques el cableado del airbag: lee los códigos y ve a un taller."], ["Airbags", "Ne touchez pas au câblage des airbags : lisez les codes et voyez un garage."])),
    ("hv_system", {"pt": ["hev", "phev", "bev"]}, ["hv_battery"],
     [["hv_battery", "hv", "hv_leave"]],
     None, [],
     t(["High-voltage system", "Only the 12 V side is for you; the orange cables are for trained hands."], ["منظومة الفولتية العالية", "بس جهة الـ12 فولت إلك؛ الأسلاك البرتقالية لأيادي مدرّبة."], ["سیستەمی ڤۆڵتی بەرز", "تەنها لای 12 ڤۆڵت بۆ تۆیە؛ وایەرە پرتەقاڵییەکان بۆ دەستی ڕاهێنراون."], ["Sistema de alta tensión", "Solo el lado de 12 V es para ti; los cables naranjas son para manos formadas."], ["Système haute tension", "Seul le côté 12 V est pour vous ; les câbles orange sont pour des mains formées."])),
]

# key, systems, needs, group, words
SYMPTOMS = [
    ("no_crank", ["starting", "charging_hv"], None, None, t(["Nothing happens at start", "The engine does not turn when you start."], ["ما يصير شي وقت التشغيل", "المحرك ما يدور لما تشغّل."], ["هیچ ڕوونادات لە کاتی هەڵکردن", "بزوێنەر ناسوڕێت کاتێک هەڵی دەکەیت."], ["No hace nada al arrancar", "El motor no gira al arrancar."], ["Rien au démarrage", "Le moteur ne tourne pas quand vous démarrez."])),
    ("battery_dies", ["charging", "charging_hv"], None, None, t(["Battery goes flat", "The battery is flat after the car stands."], ["البطارية تخلص", "البطارية تفرغ بعد ما السيارة توگف."], ["باتری بەتاڵ دەبێت", "باتری دوای وەستانی ئۆتۆمبێل بەتاڵ دەبێت."], ["La batería se descarga", "La batería está descargada tras tener el coche parado."], ["La batterie se vide", "La batterie est à plat après un arrêt."])),
    ("battery_light", ["charging", "charging_hv"], None, None, t(["Battery light on", "The charging warning lamp stays lit."], ["ضوء البطارية شاعل", "ضوء تحذير الشحن يبقى شاعل."], ["گڵۆپی باتری داگیرساوە", "گڵۆپی ئاگاداری پڕکردنەوە داگیرساو دەمێنێتەوە."], ["Testigo de batería encendido", "El testigo de carga sigue encendido."], ["Témoin de batterie allumé", "Le témoin de charge reste allumé."])),
    ("cranks_no_start", ["crank_signal", "injection", "ignition", "glow"], None, None, t(["Turns but does not start", "The engine turns over but never runs."], ["يدور بس ما يشتغل", "المحرك يدور بس ما يشتغل أبداً."], ["دەسوڕێت بەڵام هەڵناکات", "بزوێنەر دەسوڕێت بەڵام هەرگیز کار ناکات."], ["Gira pero no arranca", "El motor gira pero no llega a arrancar."], ["Tourne mais ne démarre pas", "Le moteur tourne mais ne part pas."])),
    ("misfire", ["ignition", "injection"], None, None, t(["Engine shakes or misfires", "Uneven running, often with a flashing engine lamp."], ["المحرك يرجف أو يفوّت", "شغل مو منتظم، غالباً ويا ضوء محرك يرمش."], ["بزوێنەر دەلەرزێت", "کارکردنی ناڕێک، زۆرجار لەگەڵ گڵۆپی بزوێنەری چاوتروکێن."], ["El motor tiembla o falla", "Funcionamiento irregular, a menudo con el testigo de motor parpadeando."], ["Le moteur tremble ou a des ratés", "Marche irrégulière, souvent avec le témoin moteur clignotant."])),
    ("overheat_fan", ["cooling_fan", "coolant_temp"], None, None, t(["Overheats in traffic", "The temperature climbs when the car stands still."], ["تحمى بالزحمة", "الحرارة تصعد لما السيارة واگفة."], ["لە قەرەباڵغیدا گەرم دەبێت", "گەرمی بەرز دەبێتەوە کاتێک ئۆتۆمبێل وەستاوە."], ["Se calienta en atascos", "La temperatura sube con el coche parado."], ["Chauffe dans les bouchons", "La température monte quand la voiture est à l’arrêt."])),
    ("glow_light", ["glow"], ["glow_plugs"], None, t(["Glow lamp flashes", "The preheat lamp flashes or the diesel starts hard when cold."], ["ضوء التسخين يرمش", "ضوء التسخين يرمش أو الديزل يصعب يشتغل بالبرد."], ["گڵۆپی گەرمکردنەوە چاو دەتروکێنێت", "گڵۆپی گەرمکردنەوە چاو دەتروکێنێت یان دیزڵەکە لە ساردیدا بە زەحمەت هەڵدەکات."], ["Parpadea el testigo de precalentamiento", "El testigo parpadea o el diésel arranca mal en frío."], ["Le témoin de préchauffage clignote", "Le témoin clignote ou le diesel démarre mal à froid."])),
    ("headlight_out", ["lighting"], None, None, t(["A lamp does not light", "One or more lamps stay dark."], ["ضوء ما يشتغل", "ضوء واحد أو أكثر يبقى طافي."], ["گڵۆپێک داناگیرسێت", "یەک یان چەند گڵۆپێک کوژاوە دەمێننەوە."], ["Una luz no enciende", "Una o más luces no se encienden."], ["Un feu ne s’allume pas", "Un ou plusieurs feux restent éteints."])),
    ("abs_light", ["brakes_abs"], None, None, t(["ABS light on", "The ABS warning lamp stays lit."], ["ضوء الـABS شاعل", "ضوء تحذير الـABS يبقى شاعل."], ["گڵۆپی ABS داگیرساوە", "گڵۆپی ئاگاداری ABS داگیرساو دەمێنێتەوە."], ["Testigo ABS encendido", "El testigo de ABS sigue encendido."], ["Témoin ABS allumé", "Le témoin ABS reste allumé."])),
    ("airbag_light", ["airbag"], None, None, t(["Airbag light on", "The airbag lamp stays lit: have it checked."], ["ضوء الإيرباگ شاعل", "ضوء الإيرباگ يبقى شاعل: خلّي يفحصوه."], ["گڵۆپی ئێربەگ داگیرساوە", "گڵۆپی ئێربەگ داگیرساو دەمێنێتەوە: با بیپشکنن."], ["Testigo de airbag encendido", "El testigo del airbag sigue encendido: hazlo revisar."], ["Témoin d’airbag allumé", "Le témoin d’airbag reste allumé : faites-le vérifier."])),
    ("obd_no_talk", ["network"], None, None, t(["Scan tool gets no answer", "The adapter connects but the car does not answer."], ["جهاز الفحص ما ياخذ جواب", "الأدابتر يتصل بس السيارة ما تجاوب."], ["ئامێری پشکنین وەڵام وەرناگرێت", "ئەداپتەرەکە دەبەسترێت بەڵام ئۆتۆمبێلەکە وەڵام ناداتەوە."], ["El equipo no recibe respuesta", "El adaptador conecta pero el coche no contesta."], ["L’outil n’obtient pas de réponse", "L’adaptateur se connecte mais la voiture ne répond pas."])),
    ("many_lights", ["network", "charging", "charging_hv"], None, None, t(["Many warning lights at once", "Several lamps light together: often low voltage or the network."], ["هواية أضوية تحذير سوا", "كذا ضوء يشعل سوا: غالباً فولتية واطية أو الشبكة."], ["چەندین گڵۆپی ئاگاداری پێکەوە", "چەند گڵۆپێک پێکەوە دادەگیرسێن: زۆرجار ڤۆڵتی نزم یان تۆڕەکە."], ["Muchos testigos a la vez", "Se encienden varios testigos juntos: a menudo tensión baja o la red."], ["Plusieurs témoins à la fois", "Plusieurs témoins s’allument ensemble : souvent une tension basse ou le réseau."])),
    ("no_ready", ["hv_system", "charging_hv"], ["hv_battery"], None, t(["No READY on a hybrid or electric car", "The car does not get ready to drive."], ["ما يطلع READY بالهايبرد أو الكهربائية", "السيارة ما تصير جاهزة للسياقة."], ["READY دەرناکەوێت لە هایبرید یان کارەبایی", "ئۆتۆمبێلەکە ئامادە نابێت بۆ لێخوڕین."], ["No aparece READY en un híbrido o eléctrico", "El coche no queda listo para circular."], ["Pas de READY sur une hybride ou électrique", "La voiture ne se met pas prête à rouler."])),
]

# key, bus, filters, places, codes, words
MODULES = [
    ("ecm", "can_hs", {}, [["@ecu", "often"]], ["U0100"], t(["Engine computer (ECM)", "Runs the engine; answers the scan tool first."], ["كمبيوتر المحرك (ECM)", "يشغّل المحرك؛ أول واحد يجاوب جهاز الفحص."], ["کۆمپیوتەری بزوێنەر (ECM)", "بزوێنەر بەڕێوە دەبات؛ یەکەم وەڵامی ئامێری پشکنین دەداتەوە."], ["Centralita del motor (ECM)", "Gobierna el motor; es la primera en contestar al equipo."], ["Calculateur moteur (ECM)", "Gère le moteur ; répond le premier à l’outil."])),
    ("tcm", "can_hs", {}, [["bay_right", "some"], ["floor", "some"]], ["U0101"], t(["Gearbox computer (TCM)", "Automatic gearboxes have their own computer, on or near the gearbox."], ["كمبيوتر الگير (TCM)", "الگيرات الأوتوماتيك إلها كمبيوتر خاص، على الگير أو يمّه."], ["کۆمپیوتەری گێڕ (TCM)", "گێڕە ئۆتۆماتیکەکان کۆمپیوتەری خۆیان هەیە، لەسەر یان نزیک گێڕەکە."], ["Centralita del cambio (TCM)", "Los cambios automáticos tienen su propia centralita, en el cambio o junto a él."], ["Calculateur de boîte (TCM)", "Les boîtes automatiques ont leur propre calculateur, sur la boîte ou à côté."])),
    ("abs", "can_hs", {}, [["@abs_unit", "often"]], ["U0121"], t(["ABS computer", "Part of the ABS unit in the engine bay."], ["كمبيوتر الـABS", "جزء من وحدة الـABS بحجرة المحرك."], ["کۆمپیوتەری ABS", "بەشێکە لە یەکەی ABS لە ژووری بزوێنەر."], ["Centralita ABS", "Forma parte de la unidad ABS del vano motor."], ["Calculateur ABS", "Fait partie du bloc ABS dans le compartiment moteur."])),
    ("srs", "can_hs", {}, [["@airbag_unit", "usual"]], ["U0151"], t(["Airbag computer (SRS)", "Decides when the airbags fire; never test its wires with a meter."], ["كمبيوتر الإيرباگ (SRS)", "يقرر شوكت ينفجر الإيرباگ؛ لا تفحص أسلاكه بالملتيميتر أبداً."], ["کۆمپیوتەری ئێربەگ (SRS)", "بڕیار دەدات ئێربەگ کەی بتەقێتەوە؛ هەرگیز وایەرەکانی بە مەلتیمیتەر تاقی مەکەرەوە."], ["Centralita del airbag (SRS)", "Decide cuándo saltan los airbags; nunca midas sus cables con un polímetro."], ["Calculateur d’airbag (SRS)", "Décide quand les airbags se déclenchent ; ne testez jamais ses fils au multimètre."])),
    ("bcm", "can_ms", {}, [["@bcm", "often"]], ["U0140"], t(["Body computer (BCM)", "Lamps, locks, wipers; some cars put it on a slower body network."], ["كمبيوتر البدي (BCM)", "الأضوية والقفل والمساحات؛ بعض السيارات تحطه على شبكة بدي أبطأ."], ["کۆمپیوتەری لەش (BCM)", "گڵۆپ، قفڵ، پاککەرەوە؛ هەندێک ئۆتۆمبێل دەیخەنە سەر تۆڕێکی لەشی خاوتر."], ["Centralita de carrocería (BCM)", "Luces, cierres, limpiaparabrisas; algunos coches la ponen en una red de carrocería más lenta."], ["Boîtier de carrosserie (BCM)", "Feux, serrures, essuie-glaces ; certaines voitures le mettent sur un réseau carrosserie plus lent."])),
    ("ipc", "can_ms", {}, [["dash_l", "usual"]], ["U0155"], t(["Instrument cluster", "The gauges behind the wheel; often a gateway between networks."], ["العدادات", "العدادات ورا السكان؛ غالباً تربط بين الشبكات."], ["پیشاندەرەکان", "پیشاندەرەکانی پشت سوکان؛ زۆرجار پردێکە لە نێوان تۆڕەکاندا."], ["Cuadro de instrumentos", "Los relojes tras el volante; a menudo hace de pasarela entre redes."], ["Combiné d’instruments", "Les compteurs derrière le volant ; souvent une passerelle entre réseaux."])),
]

LINES = [
    ("feed", "main", ["@battery", "@fuse_bay", "firewall", "@fuse_cabin"]),
    ("engine_ground", "gnd", ["@battery", "bay_mid"]),
    ("body_ground", "gnd", ["@battery", "?firewall", "@gnd_body"]),
    ("can", "can", ["@ecu", "firewall", "@obd_socket", "floor"]),
    ("hv", "hv", ["@hv_battery", "floor", "bay_mid"]),
]

LINE_COLOURS = {"main": ["#C62828", "#FF8A80"], "gnd": ["#37474F", "#B0BEC5"], "can": ["#2E7D32", "#81C784"],
                "hv": ["#E65100", "#FFB74D"], "feed": ["#1565C0", "#90CAF9"]}

BUSES = ["can_hs", "can_ms", "all"]
BUS_WORDS = {
    "can_hs": t(["High-speed CAN", "The fast network of engine, gearbox, brakes and airbags (OBD pins 6 and 14)."], ["CAN السريع", "الشبكة السريعة للمحرك والگير والبريك والإيرباگ (رجل 6 و14 بالـOBD)."], ["CANی خێرا", "تۆڕی خێرای بزوێنەر، گێڕ، بریک و ئێربەگ (پینی 6 و 14ی OBD)."], ["CAN de alta velocidad", "La red rápida de motor, cambio, frenos y airbags (pines 6 y 14 de OBD)."], ["CAN haute vitesse", "Le réseau rapide du moteur, de la boîte, des freins et des airbags (broches 6 et 14 de l’OBD)."]),
    "can_ms": t(["Body CAN", "A slower network for comfort and body modules on some cars."], ["CAN البدي", "شبكة أبطأ لوحدات الراحة والبدي ببعض السيارات."], ["CANی لەش", "تۆڕێکی خاوتر بۆ یەکەکانی ئاسوودەیی و لەش لە هەندێک ئۆتۆمبێلدا."], ["CAN de carrocería", "Una red más lenta para módulos de confort y carrocería en algunos coches."], ["CAN carrosserie", "Un réseau plus lent pour les modules de confort et de carrosserie sur certaines voitures."]),
    "all": t(["Every network", "Codes that concern the whole network."], ["كل الشبكات", "أكواد تخص الشبكة كلها."], ["هەموو تۆڕەکان", "کۆدەکانی کە پەیوەندییان بە هەموو تۆڕەکەوە هەیە."], ["Todas las redes", "Códigos que afectan a toda la red."], ["Tous les réseaux", "Codes qui concernent tout le réseau."]),
}

# The standard pins of the 16-pin diagnostic socket.
OBD = [[2, "j1850p"], [4, "chassis_gnd"], [5, "signal_gnd"], [6, "can_h"], [7, "k_line"], [10, "j1850m"], [14, "can_l"], [15, "l_line"], [16, "battery"]]
PINS = {
    "j1850p": t("SAE J1850 bus +", "خط SAE J1850 +", "هێڵی SAE J1850 +", "Bus SAE J1850 +", "Bus SAE J1850 +"),
    "chassis_gnd": t("Chassis ground", "أرضي الشاصي", "زەوی شاسی", "Masa de chasis", "Masse châssis"),
    "signal_gnd": t("Signal ground", "أرضي الإشارة", "زەوی ئاماژە", "Masa de señal", "Masse signal"),
    "can_h": t("CAN high", "CAN العالي", "CANی بەرز", "CAN alto", "CAN haut"),
    "k_line": t("K-line (ISO 9141-2 / 14230)", "خط K (ISO 9141-2 / 14230)", "هێڵی K (ISO 9141-2 / 14230)", "Línea K (ISO 9141-2 / 14230)", "Ligne K (ISO 9141-2 / 14230)"),
    "j1850m": t("SAE J1850 bus −", "خط SAE J1850 −", "هێڵی SAE J1850 −", "Bus SAE J1850 −", "Bus SAE J1850 −"),
    "can_l": t("CAN low", "CAN الواطي", "CANی نزم", "CAN bajo", "CAN bas"),
    "l_line": t("L-line (ISO 9141-2)", "خط L (ISO 9141-2)", "هێڵی L (ISO 9141-2)", "Línea L (ISO 9141-2)", "Ligne L (ISO 9141-2)"),
    "battery": t("Battery plus, always on", "موجب البطارية، دائماً شغال", "پۆزەتیڤی باتری، هەمیشە هەیە", "Positivo de batería, siempre", "Plus batterie, permanent"),
}

GROUPS = {
    "power": t("Power and grounds", "الكهرباء والأرضي", "کارەبا و زەوی", "Alimentación y masas", "Alimentation et masses"),
    "engine": t("Engine", "المحرك", "بزوێنەر", "Motor", "Moteur"),
    "lights": t("Lamps", "الأضوية", "گڵۆپەکان", "Luces", "Éclairage"),
    "safety": t("Safety", "السلامة", "سەلامەتی", "Seguridad", "Sécurité"),
    "body": t("Body", "البدي", "لەش", "Carrocería", "Carrosserie"),
    "network": t("Network", "الشبكة", "تۆڕ", "Red", "Réseau"),
    "hv": t("High voltage", "الفولتية العالية", "ڤۆڵتی بەرز", "Alta tensión", "Haute tension"),
    "security": t("Key and alarm", "المفتاح والإنذار", "کلیل و ئاگادارکەرەوە", "Llave y alarma", "Clé et alarme"),
    "drive": t("Gearbox and drive", "الگير والحركة", "گێڕ و جووڵە", "Cambio y transmisión", "Boîte et transmission"),
    "comfort": t("Comfort", "الراحة", "ئاسوودەیی", "Confort", "Confort"),
}
LINE_WORDS = {
    "main": t("Main feed", "التغذية الرئيسية", "تەزووی سەرەکی", "Alimentación principal", "Alimentation principale"),
    "gnd": t("Ground", "أرضي", "زەوی", "Masa", "Masse"),
    "can": t("CAN network", "شبكة CAN", "تۆڕی CAN", "Red CAN", "Réseau CAN"),
    "hv": t("High voltage", "فولتية عالية", "ڤۆڵتی بەرز", "Alta tensión", "Haute tension"),
    "feed": t("Switched feed", "تغذية عبر سويچ", "تەزووی سویچدار", "Alimentación conmutada", "Alimentation commutée"),
}

# What the screens of the wiring map say, in the same five languages.
SCREEN_UI = {
    "title": t("Wiring map", "خريطة الأسلاك", "نەخشەی وایەرەکان", "Mapa de cableado", "Carte du câblage"),
    "show": t("Show the drawing", "اعرض الرسمة", "وێنەکە پیشان بدە", "Mostrar el dibujo", "Afficher le dessin"),
    "back_map": t("Whole car", "السيارة كلها", "هەموو ئۆتۆمبێلەکە", "Coche completo", "Voiture entière"),
    "front": t("Front", "القدّام", "پێشەوە", "Delante", "Avant"),
    "not_factory": t("Places are typical for such cars, not the maker's own wiring diagram. Check on the car before you cut or connect anything.", "الأماكن هي المعتادة بهيج سيارات، مو مخطط الشركة المصنّعة. تأكد على السيارة قبل ما تقص أو توصّل أي شي.", "شوێنەکان ئاسایین بۆ ئەم جۆرە ئۆتۆمبێلانە، نەخشەی کارگەکە نین. پێش بڕین یان بەستنەوەی هەر شتێک لەسەر ئۆتۆمبێلەکە بپشکنە.", "Los lugares son los habituales en coches así, no el esquema del fabricante. Compruébalo en el coche antes de cortar o conectar nada.", "Les emplacements sont ceux habituels sur ce type de voiture, pas le schéma du constructeur. Vérifiez sur la voiture avant de couper ou de brancher quoi que ce soit."),
    "no_car": t("No car chosen: a general map", "ما مختار سيارة: خريطة عامة", "هیچ ئۆتۆمبێلێک هەڵنەبژێردراوە: نەخشەیەکی گشتی", "Ningún coche elegido: mapa general", "Aucune voiture choisie : carte générale"),
    "for_car": t("Map for {car}", "خريطة {car}", "نەخشە بۆ {car}", "Mapa para {car}", "Carte pour {car}"),
    "pick_car": t("Choose a car", "اختار سيارة", "ئۆتۆمبێلێک هەڵبژێرە", "Elegir coche", "Choisir une voiture"),
    "lines": t("Wires", "الأسلاك", "وایەرەکان", "Cables", "Fils"),
    "rhd": t("Right-hand drive", "السكان يمين", "سوکان لە لای ڕاست", "Volante a la derecha", "Conduite à droite"),
    "diesel": t("Diesel", "ديزل", "دیزڵ", "Diésel", "Diesel"),
    "tap_part": t("Tap a dot on the drawing to see which part sits there.", "دوس على نقطة بالرسمة حتى تشوف شنو القطعة اللي هناك.", "دەست لە خاڵێکی وێنەکە بدە بۆ بینینی ئەو پارچەیەی لەوێیە.", "Toca un punto del dibujo para ver qué pieza hay allí.", "Touchez un point du dessin pour voir quelle pièce s’y trouve."),
    "safety": t("Disconnect the battery before you unplug or cut anything. Leave airbag wiring (yellow plugs) and orange high-voltage cables to a trained technician.", "افصل البطارية قبل ما تفك أو تقص أي شي. أسلاك الإيرباك (الفيشات الصفر) والكيبلات البرتقالية عالية الفولتية خليها لفني مدرّب.", "پێش لابردن یان بڕینی هەر شتێک پاتریەکە جیا بکەرەوە. وایەری ئێرباگ (فیشە زەردەکان) و کێبڵە پرتەقاڵییە ڤۆڵتیە بەرزەکان بۆ تەکنیکارێکی ڕاهێنراو بهێڵەوە.", "Desconecta la batería antes de desenchufar o cortar nada. Deja el cableado del airbag (conectores amarillos) y los cables naranjas de alta tensión a un técnico formado.", "Débranchez la batterie avant de débrancher ou de couper quoi que ce soit. Laissez le câblage des airbags (fiches jaunes) et les câbles orange haute tension à un technicien formé."),
    "symptoms": t("Symptoms", "الأعراض", "نیشانەکان", "Síntomas", "Symptômes"),
    "systems": t("Systems", "الأنظمة", "سیستەمەکان", "Sistemas", "Systèmes"),
    "for_code": t("Wiring for {code}", "الوايرات لـ {code}", "وایەرەکان بۆ {code}", "Cableado de {code}", "Câblage pour {code}"),
    "no_code": t("No system of this map lists this code.", "ماكو نظام بهاي الخريطة يذكر هذا الكود.", "هیچ سیستەمێکی ئەم نەخشەیە ئەم کۆدە ناناسێت.", "Ningún sistema de este mapa incluye este código.", "Aucun système de cette carte ne cite ce code."),
    "parts": t("Parts", "القطع", "پارچەکان", "Piezas", "Pièces"),
    "modules": t("Computers", "الكمبيوترات", "کۆمپیوتەرەکان", "Centralitas", "Calculateurs"),
    "modules_sub": t("Control modules, grouped by the data line they talk on.", "وحدات التحكم، مرتبة حسب خط البيانات اللي تحچي عليه.", "یەکەکانی کۆنترۆڵ، بەپێی ئەو هێڵی داتایەی لەسەری قسە دەکەن.", "Módulos de control, agrupados por la línea de datos en la que hablan.", "Les modules de commande, regroupés par la ligne de données sur laquelle ils communiquent."),
    "net_old": t("Cars from before 2006 may talk on the older K-line (pins 7 and 15) instead of CAN.", "السيارات اللي قبل 2006 ممكن تحچي على خط K القديم (الرجلين 7 و15) بدل CAN.", "ئۆتۆمبێلەکانی پێش 2006 لەوانەیە لەسەر هێڵی K-ی کۆن قسە بکەن (پینی 7 و 15) لە جیاتی CAN.", "Los coches anteriores a 2006 pueden usar la antigua línea K (pines 7 y 15) en lugar de CAN.", "Les voitures d’avant 2006 peuvent utiliser l’ancienne ligne K (broches 7 et 15) au lieu du CAN."),
    "obd_pins": t("OBD socket pins", "رجول فيشة OBD", "پینەکانی فیشی OBD", "Pines de la toma OBD", "Broches de la prise OBD"),
    "obd_sub": t("The diagnostic socket, usually under the dashboard near the driver's knees, seen from the front.", "فيشة الفحص، عادةً جوه الطبلون يم ركبة السايق، مشوفة من القدّام.", "فیشی پشکنین، زۆرجار لە ژێر داشبۆردەکە نزیک ئەژنۆی شۆفێر، لە پێشەوە بینراو.", "La toma de diagnóstico, normalmente bajo el salpicadero cerca de las rodillas del conductor, vista de frente.", "La prise de diagnostic, en général sous le tableau de bord près des genoux du conducteur, vue de face."),
    "watch": t("Known weak point", "نقطة ضعف معروفة", "خاڵی لاوازی ناسراو", "Punto débil conocido", "Point faible connu"),
    "pin": t("Pin", "الرجل", "پین", "Pin", "Broche"),
    "maker_pin": t("left to the maker", "متروكة للشركة المصنّعة", "بۆ کارگەکە جێهێڵراوە", "reservado al fabricante", "réservée au constructeur"),
    "search": t("Search a symptom, part or code", "دوّر على عَرَض أو قطعة أو كود", "بگەڕێ بۆ نیشانە، پارچە یان کۆد", "Busca un síntoma, una pieza o un código", "Cherchez un symptôme, une pièce ou un code"),
    "silent_first": t("The code {code} can mean this computer fell silent. Check its fuse, ground and data wires first.", "الكود {code} ممكن يعني هذا الكمبيوتر سكت. افحص فيوزه والأرضي وأسلاك البيانات أول شي.", "کۆدی {code} دەکرێت واتای ئەوە بێت ئەم کۆمپیوتەرە بێدەنگ بووە. سەرەتا فیوز و زەوی و وایەرەکانی داتاکەی بپشکنە.", "El código {code} puede indicar que esta centralita dejó de comunicar. Revisa primero su fusible, su masa y sus cables de datos.", "Le code {code} peut signifier que ce calculateur s’est tu. Vérifiez d’abord son fusible, sa masse et ses fils de données."),
    "lost": t("Codes when it falls silent", "الأكواد لما يسكت", "کۆدەکان کاتێک بێدەنگ دەبێت", "Códigos cuando deja de comunicar", "Codes quand il se tait"),
    "also": t("Systems that use this part", "الأنظمة اللي تستخدم هاي القطعة", "ئەو سیستەمانەی ئەم پارچەیە بەکاردەهێنن", "Sistemas que usan esta pieza", "Systèmes qui utilisent cette pièce"),
    "source": t("Source", "المصدر", "سەرچاوە", "Fuente", "Source"),
    "fixed": t("Place corrected by other users' reports", "المكان تصحّح من بلاغات مستخدمين ثانيين", "شوێنەکە بە ڕاپۆرتی بەکارهێنەرانی تر ڕاستکراوەتەوە", "Lugar corregido por avisos de otros usuarios", "Emplacement corrigé par des signalements d’autres utilisateurs"),
    "path": t("Test path", "خطوات الفحص", "هەنگاوەکانی پشکنین", "Pasos de prueba", "Étapes du test"),
    "codes": t("Codes", "الأكواد", "کۆدەکان", "Códigos", "Codes"),
    "test_drawing": t("Test drawing", "رسمة الفحص", "وێنەی پشکنین", "Esquema de prueba", "Schéma de test"),
    "fix_need_car": t("Choose your car to report a wrong place.", "اختار سيارتك حتى تبلّغ عن مكان غلط.", "ئۆتۆمبێلەکەت هەڵبژێرە بۆ ڕاپۆرتکردنی شوێنێکی هەڵە.", "Elige tu coche para avisar de un lugar equivocado.", "Choisissez votre voiture pour signaler un mauvais emplacement."),
    "fix_sign_in": t("Sign in to report a wrong place", "سجّل دخول حتى تبلّغ عن مكان غلط", "بچۆ ژوورەوە بۆ ڕاپۆرتکردنی شوێنێکی هەڵە", "Inicia sesión para avisar de un lugar equivocado", "Connectez-vous pour signaler un mauvais emplacement"),
    "fix_title": t("Report a wrong place", "بلّغ عن مكان غلط", "ڕاپۆرتی شوێنێکی هەڵە بکە", "Avisar de un lugar equivocado", "Signaler un mauvais emplacement"),
    "fix_moved": t("It is somewhere else", "موجودة بمكان ثاني", "لە شوێنێکی ترە", "Está en otro sitio", "Elle est ailleurs"),
    "fix_moved_sub": t("Tap the area on the drawing where the part really is.", "اضغط على المنطقة بالرسمة اللي بيها القطعة فعلاً.", "دەست لەو ناوچەیەی وێنەکێشراوەکە بدە کە پارچەکە بەڕاستی لێیەتی.", "Toca en el dibujo la zona donde está realmente la pieza.", "Touchez sur le dessin la zone où se trouve vraiment la pièce."),
    "fix_absent": t("This car does not have it", "هاي السيارة ما بيها هاي القطعة", "ئەم ئۆتۆمبێلە ئەم پارچەیەی نییە", "Este coche no la tiene", "Cette voiture ne l’a pas"),
    "fix_pick_zone": t("Where is it really?", "وين موجودة فعلاً؟", "بەڕاستی لە کوێیە؟", "¿Dónde está realmente?", "Où est-elle vraiment ?"),
    "fix_years": t("Model years it applies to", "سنوات الموديل اللي يشملها", "ساڵەکانی مۆدێل کە دەیگرێتەوە", "Años del modelo a los que se aplica", "Années du modèle concernées"),
    "fix_note": t("Note (optional)", "ملاحظة (اختياري)", "تێبینی (ئارەزوومەندانە)", "Nota (opcional)", "Note (facultative)"),
    "fix_photo": t("Photo (optional)", "صورة (اختياري)", "وێنە (ئارەزوومەندانە)", "Foto (opcional)", "Photo (facultative)"),
    "fix_private": t("We use your report only to correct the map. Your name is not shown with it.", "نستخدم بلاغك بس حتى نصحح الخريطة. اسمك ما يطلع وياه.", "ڕاپۆرتەکەت تەنها بۆ ڕاستکردنەوەی نەخشەکە بەکاردێنین. ناوت لەگەڵیدا پیشان نادرێت.", "Usamos tu informe solo para corregir el mapa. Tu nombre no aparece con él.", "Nous utilisons votre signalement uniquement pour corriger le plan. Votre nom n’y figure pas."),
    "fix_send": t("Send the report", "دز البلاغ", "ڕاپۆرتەکە بنێرە", "Enviar el informe", "Envoyer le signalement"),
    "fix_sent": t("Thank you. Your report was sent.", "شكراً. انرسل بلاغك.", "سوپاس. ڕاپۆرتەکەت نێردرا.", "Gracias. Tu informe se ha enviado.", "Merci. Votre signalement a été envoyé."),
}

UI = {
    "general_map": t("A general map for {car}: {kind}. Places are where such parts usually sit, not checked on this model.",
                     "خريطة عامة لـ{car}: {kind}. الأماكن هي وين تكون هيچ قطع عادةً، مو مفحوصة على هذا الموديل.",
                     "نەخشەیەکی گشتی بۆ {car}: {kind}. شوێنەکان ئەو شوێنانەن کە پارچەی وا زۆرجار لێیانن، لەسەر ئەم مۆدێلە پشکنین نەکراون.",
                     "Un mapa general para {car}: {kind}. Los sitios son donde suelen ir esas piezas, no comprobados en este modelo.",
                     "Une carte générale pour {car} : {kind}. Les emplacements sont ceux où ces pièces se trouvent en général, non vérifiés sur ce modèle."),
    "general_kind": t("{shape}, {school}", "{shape}، {school}", "{shape}، {school}", "{shape}, {school}", "{shape}, {school}"),
    "shape_sedan": t("a saloon body", "بدي صالون", "لەشی سالۆن", "carrocería berlina", "carrosserie berline"),
    "shape_hatchback": t("a hatchback body", "بدي هاچباك", "لەشی هاچباک", "carrocería compacta", "carrosserie à hayon"),
    "shape_suv": t("an SUV body", "بدي SUV", "لەشی SUV", "carrocería SUV", "carrosserie SUV"),
    "shape_pickup": t("a pickup body", "بدي بيكب", "لەشی پیکاپ", "carrocería pick-up", "carrosserie pick-up"),
    "shape_van": t("a van body", "بدي ڤان", "لەشی ڤان", "carrocería furgoneta", "carrosserie fourgon"),
    "school_none": t("any make", "أي شركة", "هەر کۆمپانیایەک", "cualquier marca", "toute marque"),
    "absent_here": t("not on this car", "مو موجودة بهاي السيارة", "لەم ئۆتۆمبێلەدا نییە", "no está en este coche", "absent sur cette voiture"),
    "one_known": t("Checked for this car: {parts}.", "مفحوص لهاي السيارة: {parts}.", "بۆ ئەم ئۆتۆمبێلە پشکنراوە: {parts}.", "Comprobado para este coche: {parts}.", "Vérifié pour cette voiture : {parts}."),
    "some_known": t("Checked for this car ({n}): {parts}.", "مفحوص لهاي السيارة ({n}): {parts}.", "بۆ ئەم ئۆتۆمبێلە پشکنراوە ({n}): {parts}.", "Comprobado para este coche ({n}): {parts}.", "Vérifié pour cette voiture ({n}) : {parts}."),
}

DIESEL = {"skip": ["coil_feed"], "systems": {}, "symptoms": {}, "checks": {}}


def build():
    words = {}
    for lang in LANGS:
        w = {
            "ui": {k: v[lang] for k, v in (SCREEN_UI | UI).items()},
            "zones": {k: v[lang] for k, v in ZONES.items()},
            "zones_rhd": {k: v[lang] for k, v in ZONES_RHD.items()},
            "how": {k: v[lang] for k, v in HOW.items()},
            "parts": {p[0]: p[5][lang] for p in PARTS},
            "systems": {s[0]: s[6][lang] for s in SYSTEMS},
            "symptoms": {s[0]: s[4][lang] for s in SYMPTOMS},
            "modules": {m[0]: m[5][lang] for m in MODULES},
            "checks": {k: v[lang] for k, v in CHECKS.items()},
            "labels": {k: v[lang] for k, v in LABELS.items()},
            "buses": {k: v[lang] for k, v in BUS_WORDS.items()},
            "pins": {k: v[lang] for k, v in PINS.items()},
            "groups": {k: v[lang] for k, v in GROUPS.items()},
            "lines": {k: v[lang] for k, v in LINE_WORDS.items()},
        }
        words[lang] = w
    parts = []
    for key, group, circuit, filters, at, _ in PARTS:
        e = {"key": key, "group": group}
        if circuit:
            e["circuit"] = circuit
        e.update(filters)
        e["at"] = at
        parts.append(e)
    systems = []
    for key, filters, needs, steps, circuit, codes, _ in SYSTEMS:
        e = {"key": key}
        e.update(filters)
        e["needs"] = needs
        e["steps"] = steps
        if circuit:
            e["circuit"] = circuit
        e["codes"] = codes
        systems.append(e)
    symptoms = []
    for key, syst, needs, group, _ in SYMPTOMS:
        e = {"key": key, "systems": syst}
        if needs:
            e["needs"] = needs
        if group:
            e["group"] = group
        symptoms.append(e)
    modules = []
    for key, bus, filters, at, codes, _ in MODULES:
        e = {"key": key, "bus": bus}
        e.update(filters)
        e["at"] = at
        e["codes"] = codes
        modules.append(e)
    return {
        "words": words,
        "bodies": BODIES,
        "schools": {},
        "shapes": SHAPES,
        "width": W,
        "height": H,
        "parts": parts,
        "rules": RULES,
        "systems": systems,
        "symptoms": symptoms,
        "modules": modules,
        "lines": [{"key": k, "kind": kind, "path": path} for k, kind, path in LINES],
        "diesel": DIESEL,
        "lineColours": LINE_COLOURS,
        "buses": BUSES,
        "obd": OBD,
    }
