// The game's combination content: the object classes and the rules that the manager's
// constructor builds, each written once as a row of a table and issued through the construction
// operations (AddClass, AddClassToClass, AddToClass, RemoveFromClass, AddCombi).
#include "game/inventory/CombiManager.h"

#include <vector>

namespace
{
// One class of the content table. BuildContent applies each row in a fixed order: it creates the
// class, merges each class in merged, adds each object in added, then removes each object in
// removed. For example, @MauvaiseNourritureBanni1 merges the whole of @Nourriture and then removes
// the Voracia and Mephitia fruit, their mix and their compote. That leaves the food of that class
// that is not its own.
struct SClassRow
{
    // The class name, with its "@" as written. Rules refer to the class by this same text, such as
    // "@Explosifs" or "(@Fracasseurs)".
    const char* name;
    // Every name here must stand on an earlier row of the table. For example, @CasserolesPleines
    // merges @CasserolesVidables, which itself merges @FruitsMelanges and @Compotes from still
    // earlier rows.
    std::vector<const char*> merged;  // classes whose members are copied in, complete by then
    // An object may stand in several classes. FruitDeSagittaria, for example, is both in
    // @MatieresEpurables and in @Fruits.
    std::vector<const char*> added;   // objects added after the merges
    // Only @MauvaiseNourritureBanni1 to 3 use this list. Each takes out the four objects that its
    // matching @NourritureBanni and @BonneNourritureBanni rows hold, out of what @Nourriture
    // brought in.
    std::vector<const char*> removed; // objects removed last
};

// In creation order: each class is complete before the next one is created.
const std::vector<SClassRow>& ClassRows()
{
    // The table is built on the first call and shared by every later call. A function-local static
    // is initialised once, even when threads race to the first call.
    static const std::vector<SClassRow> rows = {
        {"@MatieresEpurables",
         {},
         {"FruitDeSagittaria", "CompoteStrangulicaSagittaria", "CompoteSagittariaGladiata", "PlantDeSagittaria",
          "PlantGladiataSagittaria", "PlantStrangulicaSagittaria"},
         {}},
        {"@MatieresEpurees",
         {},
         {"ConcentreDeBrozlyss", "ConcentreDeZubroo", "ConcentredYrsagtt", "PoudreCristallineDePrultuuk",
          "IsotopesFloconeuxDeKlipsgaal", "PoudreCristallineDeXulmi"},
         {}},
        {"@VerresPleins", {}, {"VerreDEau", "VerreDeVin"}, {}},
        {"@Fruits",
         {},
         {"FruitDeMephitia", "FruitDeStrangulica", "FruitDeSagittaria", "FruitDeGladiata", "FruitDeVoracia",
          "RaisinLunaire"},
         {}},
        {"@FruitsMelanges",
         {},
         {"MelangeMephitiaStrangulica", "MelangeStrangulicaSagittaria", "MelangeGladiataSagittaria",
          "MelangeGladiataVoracia", "MelangeVoraciaMephitia", "MelangeVoraciaRaisinLunaire",
          "MelangeMephitiaSagittaria", "MelangeGladiataMephitia", "MelangeMephitiaRaisinLunaire",
          "MelangeGladiataStrangulica", "MelangeVoraciaStrangulica", "MelangeStrangulicaRaisinLunaire",
          "MelangeVoraciaSagittaria", "MelangeSagittariaRaisinLunaire", "MelangeGladiataRaisinLunaire"},
         {}},
        {"@Compotes",
         {},
         {"CompoteMephitiaStrangulica", "CompoteStrangulicaSagittaria", "CompoteSagittariaGladiata",
          "CompoteGladiataVoracia", "CompoteVoraciaMephitia", "CompoteVoraciaRaisinLunaire"},
         {}},
        {"@CasserolesVidables",
         {"@FruitsMelanges", "@Compotes"},
         {"PlatPretACuire", "RepasCuit", "MixtureInfecte"},
         {}},
        {"@CasserolesPleines", {"@CasserolesVidables"}, {}, {}},
        {"@Nourriture", {"@Fruits", "@VerresPleins", "@CasserolesPleines"}, {"RepasFroid", "ChlorureDeSodium"}, {}},
        {"@BonneNourritureBanni1", {}, {"CompoteVoraciaMephitia"}, {}},
        {"@NourritureBanni1", {}, {"FruitDeVoracia", "FruitDeMephitia", "MelangeVoraciaMephitia"}, {}},
        {"@MauvaiseNourritureBanni1",
         {"@Nourriture"},
         {},
         {"CompoteVoraciaMephitia", "FruitDeVoracia", "FruitDeMephitia", "MelangeVoraciaMephitia"}},
        {"@BonneNourritureBanni2", {}, {"CompoteStrangulicaSagittaria"}, {}},
        {"@NourritureBanni2", {}, {"FruitDeStrangulica", "FruitDeSagittaria", "MelangeStrangulicaSagittaria"}, {}},
        {"@MauvaiseNourritureBanni2",
         {"@Nourriture"},
         {},
         {"CompoteStrangulicaSagittaria", "FruitDeStrangulica", "FruitDeSagittaria", "MelangeStrangulicaSagittaria"}},
        {"@BonneNourritureBanni3", {}, {"CompoteSagittariaGladiata"}, {}},
        {"@NourritureBanni3", {}, {"FruitDeGladiata", "FruitDeSagittaria", "MelangeGladiataSagittaria"}, {}},
        {"@MauvaiseNourritureBanni3",
         {"@Nourriture"},
         {},
         {"CompoteSagittariaGladiata", "FruitDeGladiata", "FruitDeSagittaria", "MelangeGladiataSagittaria"}},
        {"@PlantsLunaires",
         {},
         {"PlantDeGladiata", "PlantDeStrangulica", "PlantDeVoracia", "PlantDeSagittaria", "PlantDeMephitia",
          "PlantGladiataVoracia", "PlantGladiataSagittaria", "PlantVoraciaMephitia", "PlantMephitiaStrangulica",
          "PlantStrangulicaSagittaria"},
         {}},
        {"@Vegetaux",
         {"@PlantsLunaires"},
         {"PlantVigneVoracia", "PlantDeVigne", "Raphia", "RaphiaLunaire", "BrancheMorte", "Roseaux", "GlobeDeSpores"},
         {}},
        {"@MatieresOrganiques",
         {"@Fruits", "@CasserolesPleines", "@Vegetaux", "@MatieresEpurees"},
         {"RepasFroid", "VerreDeVin", "GlobeDeSpores", "SecretionVisqueuse", "Potasse", "PapierBrule", "CotonLunaire",
          "AmalgameGraisseuxDeZubdssik", "GluanceDYrshnouff", "AgregatDetonnantDePrulmiis"},
         {}},
        {"@ContrePlanteGladiata", {}, {"PlantDeMephitia", "PlantVoraciaMephitia", "PlantMephitiaStrangulica"}, {}},
        {"@ContrePlanteVoracia",
         {},
         {"PlantDeStrangulica", "PlantStrangulicaSagittaria", "PlantMephitiaStrangulica"},
         {}},
        {"@ContrePlanteMephitia",
         {},
         {"PlantDeSagittaria", "PlantGladiataSagittaria", "PlantStrangulicaSagittaria"},
         {}},
        {"@ContrePlanteStrangulica", {}, {"PlantDeGladiata", "PlantGladiataVoracia", "PlantGladiataSagittaria"}, {}},
        {"@ContrePlanteSagittaria",
         {},
         {"PlantDeVoracia", "PlantVoraciaMephitia", "PlantGladiataVoracia", "PlantVigneVoracia"},
         {}},
        {"@Essences",
         {},
         {"EssenceDeKlipsagtt1", "EssenceDeKlipsagtt2", "EssenceDeKlipsagtt3", "EssenceDeKlipsagtt4"},
         {}},
        {"@BidonsVidables", {"@Essences"}, {"BidonDAcide", "BidonDeLumen", "BidonDePeintureDeKlipso"}, {}},
        {"@BidonsPleins",
         {"@BidonsVidables"},
         {"BidonPotasse", "BidonPotasseEtEntonnoir", "BidonDePeintureSeche"},
         {}},
        {"@GlobesPleins", {}, {"GlobeDeSpores", "GlobeDeChlore"}, {}},
        {"@RecipientsVides", {}, {"VerreVide", "Casserole", "BidonVide", "GlobeDeVerre"}, {}},
        {"@RecipientsVidables", {"@VerresPleins", "@CasserolesVidables", "@BidonsVidables", "@GlobesPleins"}, {}, {}},
        {"@RecipientsPleins", {"@VerresPleins", "@CasserolesPleines", "@BidonsPleins", "@GlobesPleins"}, {}, {}},
        {"@Engrenages", {}, {"EngrenageNaturel", "EngrenageSymetrique"}, {}},
        {"@Leviers", {}, {"Fusil", "BarreDeFer"}, {}},
        {"@Explosifs", {}, {"PoudreAFusil", "Fulmicoton", "AgregatDetonnantDePrulmiis"}, {}},
        {"@ObjetsJettables",
         {},
         {"BidonVide", "CartouchesDeFusil", "ChapeauHalvard", "CleAnglaise", "CorpsHalvard", "CorpsOstrick",
          "Entonnoir", "Fusil", "PapierBrule", "PetitCouteau", "PlantDeVigne", "SangleCourte", "SangleMoyenne",
          "SangleLongue", "Raphia", "PoudreAFusil"},
         {}},
        {"@Conteneurs",
         {},
         {"ConteneurAvecSel", "ConteneurAvecPotasse", "ConteneurAvecChlorate", "ConteneurAvecHuile",
          "ConteneurAvecPlaque", "ConteneurAvecBoulons", "ConteneurAvecCleAnglaise", "ConteneurAvecCouteau",
          "ConteneurAvecOuvreBoite"},
         {}},
        {"@Raphia", {}, {"Raphia", "RaphiaLunaire"}, {}},
        {"@Isotopes", {}, {"IsotopesFloconeuxDeKlipsgaal", "IsotopeLeger"}, {}},
        {"@Huile", {}, {"BuretteDHuile", "AmalgameGraisseuxDeZubdssik"}, {}},
        {"@Demonteur", {}, {"CleAnglaise", "OutilLunaire"}, {}},
        {"@Courroie", {}, {"SangleLongue", "Courroie"}, {}},
        {"@Cle", {}, {"CleNiveau0", "CleNiveau1", "CleNiveau2", "CleNiveau3"}, {}},
        {"@Fracasseurs",
         {"@Conteneurs"},
         {"CleAnglaise", "Fusil", "BarreDeFer", "OutilLunaire", "RouleauBroyeur", "PlaqueMetalHublotExt",
          "PlaqueHublotTordue", "BrasMecaniqueEndommage", "BrasMecanique", "CylindreDente"},
         {}},
        {"@BustesARecollerSansSel", {}, {"BusteVideBrise", "BustePulverise"}, {}},
        {"@BustesSansSel", {"@BustesARecollerSansSel"}, {"BusteVide"}, {}},
        {"@BustesAvecSel", {}, {"Buste", "BusteBrise"}, {}},
        {"@Bustes", {"@BustesARecollerSansSel", "@BustesSansSel", "@BustesAvecSel"}, {}, {}},
        {"@Tableaux",
         {},
         {"TableauTunnel", "TableauHorizon", "TableauAppel", "TableauVue", "TableauNiche", "TableauQuotidien",
          "TableauLumen", "TableauSouvenir"},
         {}},
    };
    // The reference stays valid for the rest of the program, since it names the static.
    return rows;
}

// One combination rule. Its texts are handed to AddCombi as written, and CombiTexts packs them
// into AddCombi's six slots. So the inputs and results together may hold at most five texts,
// because the "=" takes the sixth slot.
struct SRuleRow
{
    // Two rows may not share an id. The issue order below is not the id order: Combi035 follows
    // Combi085, and Combi112 follows Combi210.
    const char* id;
    // Several rules share one key, such as "I_Plant" for Combi035 to Combi039 and "I_Conteneur"
    // for Combi100 to Combi108.
    const char* qiKey;                // null: none
    // Between two and four entries. A bracketed entry marks a tool, as in the "(OuvreBoite)" of
    // the container rules, and may name a class, as in "(@Fracasseurs)". Combi131 to Combi134 use
    // only tools and give "NULL".
    std::vector<const char*> inputs;  // as written: "(name)" a tool, "@name" a class
    // One to three entries. Combi085 lists GluanceDYrshnouff both as an input and as a result, and
    // Combi140 to Combi143 give back a lower EssenceDeKlipsagtt or a BidonVide along with
    // TableauLumen.
    std::vector<const char*> results; // as written: "[name]" bracketed, "NULL" nothing
};

// In the order the constructor issues them; the rule table is ordered by id whatever it is.
const std::vector<SRuleRow>& RuleRows()
{
    // Rows may be grouped by subject rather than by id. For example, the plant rules Combi035 to
    // Combi039 come between the flute rule and the mixes, and each row reaches AddCombi in the
    // order it stands here.
    static const std::vector<SRuleRow> rows = {
        {"Combi001", nullptr, {"SangleCourte", "SangleMoyenne"}, {"[SangleLongue]"}},
        {"Combi003", nullptr, {"(PetitCouteau)", "ChapeauHalvard"}, {"NULL"}},
        {"Combi004", nullptr, {"(PetitCouteau)", "CartouchesDeFusil"}, {"PoudreAFusil"}},
        {"Combi006", nullptr, {"(OuvreBoite)", "Conserve"}, {"RepasFroid"}},
        {"Combi007", nullptr, {"Casserole", "RepasFroid"}, {"PlatPretACuire"}},
        {"Combi009", nullptr, {"BidonPotasse", "Entonnoir"}, {"[BidonPotasseEtEntonnoir]"}},
        {"Combi010", nullptr, {"RetrofuseeBleueVide", "@Explosifs"}, {"RetrofuseeBleueChargee"}},
        {"Combi011", nullptr, {"RetrofuseeRougeVide", "@Explosifs"}, {"RetrofuseeRougeChargee"}},
        {"Combi015", "I_Fulmicoton", {"BidonDAcide", "CotonLunaire"}, {"Fulmicoton", "BidonVide"}},
        {"Combi016", "I_ConqueDeBelbaab", {"BidonDAcide", "ConqueBouchee"}, {"ConqueDeBelbaab", "BidonVide"}},
        {"Combi060",
         "I_BrasMecaniqueEndommage",
         {"BrasMecaniqueEndommage", "(@Demonteur)"},
         {"ArriereBrasMecanique", "AvantBrasMecanique", "PiecesDetacheesInutilisables"}},
        {"Combi061",
         "I_BrasMecanique",
         {"CoudeMecanique", "ArriereBrasMecanique", "AvantBrasMecanique", "MainMecanique"},
         {"BrasMecanique"}},
        {"Combi062", "I_ChlorateDePotassium", {"GlobeDeChlore", "Potasse"}, {"ChlorateDePotassium", "GlobeDeVerre"}},
        {"Combi063", "I_GlodeDeSpores", {"Champignon", "GlobeDeVerre"}, {"GlobeDeSpores"}},
        {"Combi065", "I_Miroir", {"(GluanceDYrshnouff)", "MiroirBrise"}, {"Miroir"}},
        {"Combi070", nullptr, {"TonneletDePoudre", "(@Fracasseurs)"}, {"PoudreAFusil"}},
        {"Combi080", "I_RouleauBroyeur", {"AxeRouleauBroyeur", "@Engrenages", "CylindreDente"}, {"RouleauBroyeur"}},
        {"Combi085", "I_Flute", {"GluanceDYrshnouff", "FluteEndommagee", "Roseaux"}, {"Flute", "GluanceDYrshnouff"}},
        {"Combi035", "I_Plant", {"FruitDeGladiata", "TerreauLunaire"}, {"PlantDeGladiata"}},
        {"Combi036", "I_Plant", {"FruitDeVoracia", "TerreauLunaire"}, {"PlantDeVoracia"}},
        {"Combi037", "I_Plant", {"FruitDeMephitia", "TerreauLunaire"}, {"PlantDeMephitia"}},
        {"Combi038", "I_Plant", {"FruitDeStrangulica", "TerreauLunaire"}, {"PlantDeStrangulica"}},
        {"Combi039", "I_Plant", {"FruitDeSagittaria", "TerreauLunaire"}, {"PlantDeSagittaria"}},
        {"Combi020", nullptr, {"Casserole", "FruitDeGladiata", "FruitDeVoracia"}, {"[MelangeGladiataVoracia]"}},
        {"Combi021", nullptr, {"Casserole", "FruitDeGladiata", "FruitDeMephitia"}, {"[MelangeGladiataMephitia]"}},
        {"Combi022",
         nullptr,
         {"Casserole", "FruitDeGladiata", "FruitDeStrangulica"},
         {"[MelangeGladiataStrangulica]"}},
        {"Combi023", nullptr, {"Casserole", "FruitDeGladiata", "FruitDeSagittaria"}, {"[MelangeGladiataSagittaria]"}},
        {"Combi024", nullptr, {"Casserole", "FruitDeVoracia", "FruitDeMephitia"}, {"[MelangeVoraciaMephitia]"}},
        {"Combi025", nullptr, {"Casserole", "FruitDeVoracia", "FruitDeStrangulica"}, {"[MelangeVoraciaStrangulica]"}},
        {"Combi026", nullptr, {"Casserole", "FruitDeVoracia", "FruitDeSagittaria"}, {"[MelangeVoraciaSagittaria]"}},
        {"Combi027",
         nullptr,
         {"Casserole", "FruitDeMephitia", "FruitDeStrangulica"},
         {"[MelangeMephitiaStrangulica]"}},
        {"Combi028", nullptr, {"Casserole", "FruitDeMephitia", "FruitDeSagittaria"}, {"[MelangeMephitiaSagittaria]"}},
        {"Combi029",
         nullptr,
         {"Casserole", "FruitDeStrangulica", "FruitDeSagittaria"},
         {"[MelangeStrangulicaSagittaria]"}},
        {"Combi030", nullptr, {"Casserole", "RaisinLunaire", "FruitDeGladiata"}, {"[MelangeGladiataRaisinLunaire]"}},
        {"Combi031", nullptr, {"Casserole", "RaisinLunaire", "FruitDeVoracia"}, {"[MelangeVoraciaRaisinLunaire]"}},
        {"Combi032", nullptr, {"Casserole", "RaisinLunaire", "FruitDeMephitia"}, {"[MelangeMephitiaRaisinLunaire]"}},
        {"Combi033",
         nullptr,
         {"Casserole", "RaisinLunaire", "FruitDeStrangulica"},
         {"[MelangeStrangulicaRaisinLunaire]"}},
        {"Combi034",
         nullptr,
         {"Casserole", "RaisinLunaire", "FruitDeSagittaria"},
         {"[MelangeSagittariaRaisinLunaire]"}},
        {"Combi041", "I_PlantHybride", {"PlantDeGladiata", "PlantDeVoracia", "@Raphia"}, {"PlantGladiataVoracia"}},
        {"Combi042", "I_PlantHybride", {"PlantDeGladiata", "(PlantDeMephitia)", "@Raphia"}, {"NULL"}},
        {"Combi043", "I_PlantHybride", {"(PlantDeGladiata)", "PlantDeStrangulica", "@Raphia"}, {"NULL"}},
        {"Combi044",
         "I_PlantHybride",
         {"PlantDeGladiata", "PlantDeSagittaria", "@Raphia"},
         {"PlantGladiataSagittaria"}},
        {"Combi045", "I_PlantHybride", {"PlantDeVoracia", "PlantDeMephitia", "@Raphia"}, {"PlantVoraciaMephitia"}},
        {"Combi046", "I_PlantHybride", {"PlantDeVoracia", "(PlantDeStrangulica)", "@Raphia"}, {"NULL"}},
        {"Combi047", "I_PlantHybride", {"(PlantDeVoracia)", "PlantDeSagittaria", "@Raphia"}, {"NULL"}},
        {"Combi048",
         "I_PlantHybride",
         {"PlantDeMephitia", "PlantDeStrangulica", "@Raphia"},
         {"PlantMephitiaStrangulica"}},
        {"Combi049", "I_PlantHybride", {"PlantDeMephitia", "(PlantDeSagittaria)", "@Raphia"}, {"NULL"}},
        {"Combi050",
         "I_PlantHybride",
         {"PlantDeStrangulica", "PlantDeSagittaria", "@Raphia"},
         {"PlantStrangulicaSagittaria"}},
        {"Combi051", nullptr, {"PlantDeVigne", "PlantDeVoracia", "@Raphia"}, {"PlantVigneVoracia"}},
        {"Combi100", "I_Conteneur", {"ConteneurAvecSel", "(OuvreBoite)"}, {"ChlorureDeSodium"}},
        {"Combi101", "I_Conteneur", {"ConteneurAvecPotasse", "(OuvreBoite)"}, {"Potasse"}},
        {"Combi102", "I_Conteneur", {"ConteneurAvecChlorate", "(OuvreBoite)"}, {"ChlorateDePotassium"}},
        {"Combi103", "I_Conteneur", {"ConteneurAvecHuile", "(OuvreBoite)"}, {"BuretteDHuile"}},
        {"Combi104", "I_Conteneur", {"ConteneurAvecPlaque", "(OuvreBoite)"}, {"PlaqueMetalHublotExt"}},
        {"Combi105", "I_Conteneur", {"ConteneurAvecBoulons", "(OuvreBoite)"}, {"Boulons"}},
        {"Combi106", "I_Conteneur", {"ConteneurAvecCleAnglaise", "(OuvreBoite)"}, {"CleAnglaise"}},
        {"Combi107", "I_Conteneur", {"ConteneurAvecCouteau", "(OuvreBoite)"}, {"PetitCouteau"}},
        {"Combi108", "I_Conteneur", {"ConteneurAvecOuvreBoite", "(OuvreBoite)"}, {"OuvreBoite"}},
        {"Combi201", nullptr, {"@BustesAvecSel", "(@Fracasseurs)"}, {"BustePulverise", "ChlorureDeSodium"}},
        {"Combi202", nullptr, {"@BustesSansSel", "(@Fracasseurs)"}, {"BustePulverise"}},
        {"Combi203", "I_BusteRecolleSansSel", {"@BustesARecollerSansSel", "(GluanceDYrshnouff)"}, {"BusteVide"}},
        {"Combi204", nullptr, {"BusteBrise", "(GluanceDYrshnouff)"}, {"Buste"}},
        {"Combi210", "I_OuvreBoiteCasse", {"OuvreBoiteCasse", "(GluanceDYrshnouff)"}, {"OuvreBoite"}},
        {"Combi112", "I_GluanceDYrshnouff", {"ConcentreDYrsagtt", "SecretionVisqueuse"}, {"GluanceDYrshnouff"}},
        {"Combi114",
         "I_AmalgameGraisseux",
         {"ConcentreDeZubroo", "SecretionVisqueuse"},
         {"AmalgameGraisseuxDeZubdssik"}},
        {"Combi116", "I_EtoileDeXulkadir", {"PoudreCristallineDeXulmi", "ChlorureDeSodium"}, {"EtoileDeXuldakir"}},
        {"Combi118",
         "I_AgregatDetonnant",
         {"PoudreCristallineDePrultuuk", "GlobeDeSpores"},
         {"AgregatDetonnantDePrulmiis", "GlobeDeVerre"}},
        {"Combi120",
         "I_PreparationOxygenante",
         {"ConcentreDeBrozlyss", "BidonDeLumen", "FruitDeVoracia"},
         {"PreparationOxygenanteDeBrozludjak", "BidonVide"}},
        {"Combi130",
         "I_PeintureDeKlipso",
         {"EssenceDeKlipsagtt3", "IsotopeLeger", "FruitDeVoracia"},
         {"BidonDePeintureDeKlipso"}},
        {"Combi131",
         nullptr,
         {"(EssenceDeKlipsagtt3)", "(IsotopesFloconeuxDeKlipsgaal)", "(FruitDeVoracia)"},
         {"NULL"}},
        {"Combi132", nullptr, {"(EssenceDeKlipsagtt1)", "(@Isotopes)", "(FruitDeVoracia)"}, {"NULL"}},
        {"Combi133", nullptr, {"(EssenceDeKlipsagtt2)", "(@Isotopes)", "(FruitDeVoracia)"}, {"NULL"}},
        {"Combi134", nullptr, {"(EssenceDeKlipsagtt4)", "(@Isotopes)", "(FruitDeVoracia)"}, {"NULL"}},
        {"Combi140",
         "I_TableauLumen",
         {"TableauTunnel", "EssenceDeKlipsagtt4", "CotonLunaire"},
         {"TableauLumen", "EssenceDeKlipsagtt3"}},
        {"Combi141",
         "I_TableauLumen",
         {"TableauTunnel", "EssenceDeKlipsagtt3", "CotonLunaire"},
         {"TableauLumen", "EssenceDeKlipsagtt2"}},
        {"Combi142",
         "I_TableauLumen",
         {"TableauTunnel", "EssenceDeKlipsagtt2", "CotonLunaire"},
         {"TableauLumen", "EssenceDeKlipsagtt1"}},
        {"Combi143",
         "I_TableauLumen",
         {"TableauTunnel", "EssenceDeKlipsagtt1", "CotonLunaire"},
         {"TableauLumen", "BidonVide"}},
    };
    // Returns the same static table that ClassRows builds once, so the rows stay alive while
    // BuildContent walks them.
    return rows;
}

// The six texts of AddCombi for a row: the inputs, then "=", then the results; with four inputs
// the separator stands fifth and one result follows.
std::vector<const char*> CombiTexts(const SRuleRow& row)
{
    // The inputs come first, so the separator lands at the index equal to the input count. With
    // two inputs it sits at index 2, and with four at index 4.
    std::vector<const char*> texts = row.inputs;
    // The separator is what tells inputs from results among the six slots. Without it a two-input,
    // one-result row and a three-input row could not be told apart.
    texts.push_back("=");
    // The results are copied untouched: brackets and "NULL" are left for AddCombi to read.
    texts.insert(texts.end(), row.results.begin(), row.results.end());
    // The vector is padded with null pointers to exactly six, or cut to six if longer. For
    // example, Combi001 gives {"SangleCourte", "SangleMoyenne", "=", "[SangleLongue]", null,
    // null}. Combi060 fills all six slots with two inputs, "=" and three results, as does Combi061
    // with four inputs, "=" and one result.
    texts.resize(6, nullptr);
    return texts;
}
} // namespace

// Issues the whole content in two passes: every class row first, then every rule row. So each
// class that a rule names, such as @Raphia or @Demonteur, has already been created and filled when
// that rule is issued.
void CCombiManager::BuildContent()
{
    // Rows are taken strictly in table order. A later row's merge reads a class that earlier rows
    // have already completed.
    for (const SClassRow& row : ClassRows())
    {
        // The class is created before anything is put into it, and every later call of this row
        // names it.
        AddClass(row.name);
        // Each source is merged in the order listed. @Nourriture, for example, takes in @Fruits,
        // then @VerresPleins, then @CasserolesPleines.
        for (const char* source : row.merged)
            AddClassToClass(row.name, source);
        // Added objects follow the merges. That is how @Nourriture ends with its three merged
        // classes plus RepasFroid and ChlorureDeSodium.
        for (const char* object : row.added)
            AddToClass(row.name, object);
        // Removals come last, so they also strike objects that came in through a merge. For
        // example, MelangeVoraciaMephitia reaches @MauvaiseNourritureBanni1 only through
        // @Nourriture, @CasserolesPleines, @CasserolesVidables and @FruitsMelanges, and is removed
        // here.
        for (const char* object : row.removed)
            RemoveFromClass(row.name, object);
    }
    // The rules are issued only after every class row is complete, in the order of RuleRows.
    for (const SRuleRow& row : RuleRows())
    {
        // t always holds six entries, so the indices 0 to 5 below stay in range for every row.
        const std::vector<const char*> t = CombiTexts(row);
        // The id, the key (null when the rule has none) and the six packed texts are passed by
        // position. Slots that CombiTexts padded arrive as null pointers.
        AddCombi(row.id, row.qiKey, t[0], t[1], t[2], t[3], t[4], t[5]);
    }
}
