#pragma once

#include "list/listquery.h"
#include "list/tablerows.h"
#include "materials/materialstore.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class Database;

// The header of a purchase document (purM).
struct PurchaseHeader
{
    QString number; // 单据编号, "JH" + yyyyMM + sequence
    QDate day;
    QString supplier;
    QString warehouse;
    QString operatorName; // 工号
    QString state;        // empty: open; "已过账": posted

    bool posted() const;
};

// What a purchase line takes from a material.
using PurchaseMaterial = FoundMaterial;

// Purchase documents (purM with their lines in purD) and their posting into stock (sp.库存).
// A document is open until it is posted; a posted one is locked, and a mistake is corrected by
// a new document with negative quantities. Every action here is one transaction; the refusals
// are the messages the user is shown.
class PurchaseStore
{
public:
    PurchaseStore(Database &db, std::function<QDate()> today);

    static const QString kPosted;
    // Stock and line quantities are kept to this many decimal places, as for material used.
    static constexpr int kQuantityDecimals = 4;

    static const QString kAlreadyPosted;      // posting a posted document
    static const QString kPostedNoAdd;        // adding a line to a posted document
    static const QString kPostedNoLineDelete; // deleting a line of a posted document
    static const QString kPostedNoDelete;     // deleting a posted document
    static const QString kPostedNoChange;     // changing a posted document
    static const QString kGone;               // the document was deleted meanwhile

    // The documents, newest number first; the find box "jhloc" over date, number, supplier,
    // warehouse, operator and state.
    static ListQuery documentsQuery();
    // A document's lines, read-only, in the order they were entered.
    static ListStatement linesStatement(const QString &number);
    // A document's lines as editable rows.
    static TableRows lineRows(const QString &number);
    // A line's 金额: quantity × price × discount / 100 (no discount: quantity × price), worked
    // out in decimal to the cent, halves to even; an empty quantity or price counts as 0.
    static double lineAmount(const QVariant &quantity, const QVariant &price, const QVariant &discount);

    // Starts a document: draws its number and stores the header, in one transaction, so that
    // two workstations never store one number. Returns the number.
    QString create(const PurchaseHeader &header);
    std::optional<PurchaseHeader> header(const QString &number);
    bool isPosted(const QString &number);
    // Inside a saving transaction: stores the header's fields (not its state); throws DbError
    // with kPostedNoChange when the document was posted meanwhile, kGone when deleted.
    void saveHeader(const PurchaseHeader &header);
    // Inside a transaction: holds the document and throws DbError with `refusal` when it is
    // posted (kGone when it was deleted).
    void requireOpen(const QString &number, const QString &refusal);

    // A new open document with the supplier and warehouse of `from` and a copy of its lines,
    // under a new number; returns the number.
    QString copy(const QString &from, const QString &operatorName);
    // Deletes an open document with its lines; returns the refusal, empty when done.
    QString remove(const QString &number);
    // Posts the document: it becomes posted and every stored line's quantity reaches stock
    // (a line of an unknown code makes the material), all or nothing; a document posted
    // meanwhile by another workstation is refused with kAlreadyPosted. Returns the refusal,
    // empty when done.
    QString post(const QString &number);

    enum class Scan
    {
        Added,   // a line was added or its quantity raised by 1
        Several, // the text finds several materials: the user picks one
        Posted,  // the document is posted: kPostedNoAdd
    };
    // The item box: a material found by exact code, or by code, barcode, name, pinyin or wubi
    // code containing the text, gets a line of quantity 1 or its line 1 more; a text that finds
    // no material becomes a line with that code (the material is made when posting).
    Scan scan(const QString &number, const QString &text);
    // The material picked for the item box: a line of quantity 1, or its line 1 more.
    Scan addMaterial(const QString &number, const PurchaseMaterial &material);

    // The drop-downs: suppliers and warehouses used before, the units of measure.
    QStringList suppliers();
    QStringList warehouses();
    QStringList units();

    // Why the stored lines cannot be posted (a line without code); empty when they can.
    QString unpostableLines(const QString &number);

private:
    QString postOnce(const QString &number);
    QString newHeader(const QString &supplier, const QString &warehouse, const QString &operatorName);
    void addOne(const QString &number, const PurchaseMaterial &material);

    Database &m_db;
    std::function<QDate()> m_today;
};
