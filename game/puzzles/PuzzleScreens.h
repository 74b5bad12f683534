// The puzzle screens built on the one module pattern: their object names, module scripts and
// page scripts, and the module class of each.
#pragma once
#include "game/puzzles/BoitierDeCommande.h"
#include "game/puzzles/Balance.h"
#include "game/puzzles/ClavierNumerique.h"
#include "game/puzzles/Distributeur.h"
#include "game/puzzles/EducateurHarmonique.h"
#include "game/puzzles/Ideogrammes.h"
#include "game/puzzles/Polygones.h"
#include "game/puzzles/LongueVue.h"
#include "game/puzzles/PorteNez.h"
#include "game/puzzles/PuzzleModules.h"
#include "game/puzzles/Robinet.h"

// Each screen is a namespace-scope constexpr object because CPuzzleModule takes it as a reference
// template parameter, which needs an object with static storage; inline makes it one object across
// translation units, so each alias names the same module type everywhere.
inline constexpr PuzzleScreen CLAVIER_NUMERIQUE_SCREEN = {"ClavierNumerique", "scp\\Puzzles\\ClavierNumerique.scp",
                                                          "scp\\Puzzles\\ClavierNumeriqueInterface.scp"};

using CClavierNumerique = CPuzzleModule<CClavierNumeriqueInterface, CLAVIER_NUMERIQUE_SCREEN>;

// The object name is what InitScreen passes to Create and what the open and close traces quote;
// the two scripts are the module's and the page's, in that order.
inline constexpr PuzzleScreen ROBINET_SCREEN = {"Robinet", "scp\\Puzzles\\Robinet.scp", "scp\\Puzzles\\RobinetInterface.scp"};

using CRobinet = CPuzzleModule<CRobinetInterface, ROBINET_SCREEN>;

inline constexpr PuzzleScreen IDEOGRAMMES_SCREEN = {"Ideogrammes", "scp\\Puzzles\\Ideogrammes.scp",
                                                    "scp\\Puzzles\\IdeogrammesInterface.scp"};

using CIdeogrammes = CPuzzleModule<CIdeogrammesInterface, IDEOGRAMMES_SCREEN>;

// The page class given here is what NewPage allocates, so CPorteNez opens a CPorteNezInterface
// page with these two scripts.
inline constexpr PuzzleScreen PORTE_NEZ_SCREEN = {"PorteNez", "scp\\Puzzles\\PorteNez.scp", "scp\\Puzzles\\PorteNezInterface.scp"};

using CPorteNez = CPuzzleModule<CPorteNezInterface, PORTE_NEZ_SCREEN>;

inline constexpr PuzzleScreen POLYGONES_SCREEN = {"Polygones", "scp\\Puzzles\\Polygones.scp", "scp\\Puzzles\\PolygonesInterface.scp"};

using CPolygones = CPuzzleModule<CPolygonesInterface, POLYGONES_SCREEN>;

inline constexpr PuzzleScreen EDUCATEUR_HARMONIQUE_SCREEN = {"EducateurHarmonique", "scp\\Puzzles\\EducateurHarmonique.scp",
                                                              "scp\\Puzzles\\EducateurHarmoniqueInterface.scp"};

using CEducateurHarmonique = CPuzzleModule<CEducateurHarmoniqueInterface, EDUCATEUR_HARMONIQUE_SCREEN>;

inline constexpr PuzzleScreen BOITIER_DE_COMMANDE_SCREEN = {"BoitierDeCommande", "scp\\Puzzles\\BoitierDeCommande.scp",
                                                           "scp\\Puzzles\\BoitierDeCommandeInterface.scp"};

using CBoitierDeCommande = CPuzzleModule<CBoitierDeCommandeInterface, BOITIER_DE_COMMANDE_SCREEN>;

// Every entry follows one pattern: the module script is scp\Puzzles\NAME.scp and the page script
// adds Interface to NAME, with NAME the object name.
inline constexpr PuzzleScreen LONGUE_VUE_SCREEN = {"LongueVue", "scp\\Puzzles\\LongueVue.scp",
                                                  "scp\\Puzzles\\LongueVueInterface.scp"};

using CLongueVue = CPuzzleModule<CLongueVueInterface, LONGUE_VUE_SCREEN>;
inline constexpr PuzzleScreen BALANCE_SCREEN = {"Balance", "scp\\Puzzles\\Balance.scp", "scp\\Puzzles\\BalanceInterface.scp"};

using CBalance = CPuzzleModule<CBalanceInterface, BALANCE_SCREEN>;

// A new screen needs its own PuzzleScreen object, its page class and an alias; the module class
// itself needs no new code.
inline constexpr PuzzleScreen DISTRIBUTEUR_SCREEN = {"Distributeur", "scp\\Puzzles\\Distributeur.scp",
                                                     "scp\\Puzzles\\DistributeurInterface.scp"};

using CDistributeur = CPuzzleModule<CDistributeurInterface, DISTRIBUTEUR_SCREEN>;
