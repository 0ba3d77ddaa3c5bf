#pragma once

#include "list/listquery.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <optional>

class Database;

// One registration of material used for an order, as typed.
struct MaterialUsage
{
    QDate day;
    QString order;
    QString code;
    QString name;
    QString model;
    QString unit;
    std::optional<double> quantity;
    std::optional<double> price;
    std::optional<double> amount;
    QString remark;
    QStringList makers; // up to five workers, in order
};

// What a material code box fills in from the material master.
struct MaterialFacts
{
    QString code;
    QVariant name;
    QVariant model;
    QVariant unit;
    QVariant price;
};

// What a registration does to its material's stock: what the material has for it (the stock
// now, with what the registration being changed took given back) and what it has afterwards.
struct StockAfterUse
{
    QString material; // code and name, for the user
    double now = 0;
    double available = 0;
    double after = 0;

    // The registration takes the stock below zero (stock may go there; the user is asked).
    bool goesNegative() const { return after < 0 && after < now; }
};

// Material used for orders (zzcl) and the stock it takes (sp.库存). A registration and its
// stock change are one transaction; so are a deletion or a change and the stock given back or
// taken again. Stock is kept to kStockDecimals places, so that 0.1 and 0.2 used take exactly
// 0.3 away.
class MaterialUsageStore
{
public:
    explicit MaterialUsageStore(Database &db) : m_db(db) {}

    static constexpr int kStockDecimals = 4;

    // The registrations, newest first: filters FD–TD (date of use), sywdh (order), swlbh
    // (material code), swlmc (material name), szzr (any of the five workers).
    static ListQuery usageQuery();
    // A typed number ("12", "0.5", " 3 "); nullopt for an empty text and for text that is no
    // number.
    static std::optional<double> typedNumber(const QString &text);
    // Quantity × price to the cent, as the amount box shows it.
    static double amountOf(double quantity, double price);

    // Stores the registration and takes its quantity out of the material's stock; returns its
    // rid.
    QVariant add(const MaterialUsage &usage);
    // Replaces a registration: the old quantity goes back to the old material's stock, the new
    // one comes out of the new material's. False when the row is gone.
    bool change(const QVariant &rid, const MaterialUsage &usage);
    // Deletes a registration and gives its quantity back to the material's stock. False when
    // the row is gone.
    bool remove(const QVariant &rid);
    std::optional<MaterialUsage> usage(const QVariant &rid);

    // The stock of the material `code` once `quantity` is taken out of it, the registration
    // `replacing` (null: none) having given its own quantity back; nullopt when no material
    // has the code. The stock is the material's that add() and change() move.
    std::optional<StockAfterUse> stockAfter(const QString &code, double quantity,
                                            const QVariant &replacing = {});
    // Whether an order of that number exists (a registration may name one that does not).
    bool orderExists(const QString &number);

    // The first material whose code followed by its name contains the text (any material for
    // an empty text); nullopt when none does.
    std::optional<MaterialFacts> lookup(const QString &text);
    // Code and name joined, for every material in code order: what the code box offers.
    QStringList materialChoices();
    // The materials an order's lines name, as the code box offers them (code and name joined,
    // the material's name where the code is known, else the line's), in the order of the lines.
    QStringList orderMaterials(const QString &order);
    QStringList orderNumbers();
    QStringList staffNames();

private:
    void moveStock(const QString &code, double quantity);
    // The material that takes a code's stock changes: the first made under the code.
    static QString materialOfCode();

    Database &m_db;
};
