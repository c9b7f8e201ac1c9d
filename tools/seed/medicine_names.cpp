/*
 * Builds product names by numbering every combination of the four tables and walking those numbers
 * with a fixed step. Each number is split into one index per table, so names need no check for
 * duplicates as long as no table repeats an entry. Changing the length of a table changes the
 * total, and with it the names a given seed produces.
 */
#include "medicine_names.h"

#include <array>
#include <numeric>
#include <stdexcept>
#include <string>

namespace velastra::seed {
namespace {

constexpr std::array kSubstances = {
    "Paracetamol",
    "Ibuprofeno",
    "Amoxicilina",
    "Ácido Acetilsalicílico",
    "Metformina",
    "Amlodipina",
    "Losartan",
    "Omeprazol",
    "Cotrimoxazol",
    "Metronidazol",
    "Ciprofloxacina",
    "Azitromicina",
    "Doxiciclina",
    "Fluconazol",
    "Albendazol",
    "Mebendazol",
    "Artemeter + Lumefantrina",
    "Quinina",
    "Salbutamol",
    "Prednisolona",
    "Dexametasona",
    "Hidroclorotiazida",
    "Enalapril",
    "Atenolol",
    "Furosemida",
    "Glibenclamida",
    "Diclofenac",
    "Cetirizina",
    "Loratadina",
    "Clorfeniramina",
    "Ranitidina",
    "Sulfato Ferroso",
    "Ácido Fólico",
    "Vitamina C",
    "Complexo B",
    "Zinco",
    "Sais de Reidratação Oral",
    "Nistatina",
    "Clotrimazol",
    "Aciclovir",
    "Carbamazepina",
    "Fenobarbital",
    "Diazepam",
    "Tramadol",
    "Codeína",
    "Butilescopolamina",
    "Loperamida",
    "Domperidona",
    "Metoclopramida",
    "Sinvastatina",
    "Atorvastatina",
    "Captopril",
    "Nifedipina",
    "Espironolactona",
    "Eritromicina",
    "Cefalexina",
    "Ceftriaxona",
    "Gentamicina",
    "Tinidazol",
    "Praziquantel",
    "Ivermectina",
    "Levotiroxina",
    "Insulina NPH",
    "Misoprostol",
    "Hioscina",
    "Permetrina",
    "Benzoato de Benzilo",
    "Povidona Iodada",
    "Clorexidina",
    "Óxido de Zinco",
    "Calamina",
    "Ketoconazol",
    "Miconazol",
};

constexpr std::array kStrengths = {"5mg",   "10mg",  "20mg",      "25mg",     "50mg", "100mg",
                                   "250mg", "400mg", "500mg",     "850mg",    "1g",   "2%",
                                   "1%",    "5ml",   "125mg/5ml", "200mg/5ml"};

constexpr std::array kForms = {"Comprimidos", "Cápsulas",   "Xarope", "Suspensão", "Pomada",
                               "Creme",       "Injectável", "Gotas",  "Saquetas",  "Supositórios"};

constexpr std::array kPacks = {"x10", "x14", "x16", "x20", "x28", "x30", "x100", "100ml"};

// 73 substances, 16 strengths, 10 forms and 8 packs make 93440 names.
std::size_t combinations() {
    return kSubstances.size() * kStrengths.size() * kForms.size() * kPacks.size();
}

}  // namespace

std::size_t maxMedicineNames() {
    return combinations();
}

QStringList medicineNames(std::size_t count, std::uint64_t seed) {
    const std::size_t total = combinations();
    if (count > total) {
        throw std::invalid_argument("At most " + std::to_string(total) + " product names exist.");
    }
    // Walking the combinations with a step that shares no factor with their number visits
    // each exactly once, in an order that mixes substances, strengths and forms.
    std::uint64_t step = 7'919 + (seed % 1'000) * 2;
    // The step starts odd, but it can still share 5 or 73 with the total. Seed 3 starts at 7925, a
    // multiple of 5, passes the even 7926 and settles on 7927.
    while (std::gcd(step, std::uint64_t{total}) != 1) {
        ++step;
    }
    const std::uint64_t start = seed % total;
    QStringList names;
    names.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        // Reads the number as mixed-radix digits, pack first, so what remains after the three
        // divisions is below the number of substances. Seed 1 has step 7921: i = 0 gives 1,
        // "Paracetamol 5mg Comprimidos x14", and i = 1 gives 7922, which splits into pack 2, form
        // 0, strength 3 and substance 6, "Losartan 25mg Comprimidos x16".
        std::uint64_t n = (start + i * step) % total;
        const std::size_t pack = n % kPacks.size();
        n /= kPacks.size();
        const std::size_t form = n % kForms.size();
        n /= kForms.size();
        const std::size_t strength = n % kStrengths.size();
        n /= kStrengths.size();
        names << QStringLiteral("%1 %2 %3 %4")
                     .arg(QString::fromUtf8(kSubstances[n]),
                          QString::fromUtf8(kStrengths[strength]), QString::fromUtf8(kForms[form]),
                          QString::fromUtf8(kPacks[pack]));
    }
    return names;
}

}  // namespace velastra::seed
