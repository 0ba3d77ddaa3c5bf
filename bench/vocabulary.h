#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The fixed words the generated shop is made of: people, places, customers, the signs it sells
// and the materials it buys.
namespace Vocab {

const QStringList &surnames();
const QStringList &givenNames();
const QStringList &cities(); // the shop's own city first
const QStringList &districts(); // of the shop's own city
const QStringList &otherDistricts(); // names any city has
const QStringList &roads();
const QStringList &brandCores();
const QStringList &industries();
const QStringList &shopTypes();
const QStringList &institutions(); // "%1" = district
const QStringList &branchSuffixes(); // "%1" = district, "%2" = road
const QStringList &departments();
const QStringList &requirements();
const QStringList &orderRemarks();
const QStringList &deliveryMethods();
const QStringList &paymentMethods();
const QStringList &supplierGoods();
const QStringList &supplierSuffixes();
const QStringList &mobilePrefixes();
const QStringList &units();

// The 客户属性 lists.
const QStringList &customerStates();
const QStringList &creditLevels();
const QStringList &importance();
const QStringList &customerTypes();
const QStringList &customerGrades();
const QStringList &customerSources();

enum class Quantity
{
    Area,   // width * height in metres, sold per square metre
    Chars,  // letters of a sign, sold each
    Count,  // pieces, sets, sheets
    Length, // metres of banner
};

struct SignItem
{
    QString name;
    QString category;
    QString unit;
    Quantity quantity;
    double minPrice, maxPrice;
    double minA, maxA; // width for Area, quantity otherwise
    double minB, maxB; // height for Area
    QStringList models;    // 规格型号, for everything but Area, whose size is its model
    QStringList contents;  // "%1" = the customer's short name
    QStringList materials; // material families used to make it
    double weight = 5;     // how often it is ordered, relative to the others
};
const std::vector<SignItem> &signItems();

struct MaterialFamily
{
    QString name;
    QString category;
    QString unit;
    double minCost, maxCost;
    bool barcode; // branded goods carry a retail barcode, the rest a shop code
    QStringList sizes;
    QStringList colors;
};
const std::vector<MaterialFamily> &materialFamilies();

enum class Payee
{
    Supplier,
    Landlord,
    Utility,
    Staff,
    Logistics,
    Fuel,
    Shop,
    Telecom,
    Tax,
};

struct ExpenseItem
{
    QString name;
    Payee payee;
    double minAmount, maxAmount;
    double weight;
};
const std::vector<ExpenseItem> &expenseItems();

// Upper-case pinyin initials of a name, letters and digits kept; '?' for a character outside
// the vocabulary.
QString pinyinInitials(const QString &name);

} // namespace Vocab
