#pragma once

#include "list/listquery.h"
#include "list/tablerows.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>

class Database;
class SheetRows;
struct Sheet;

// What an import did: the materials added, and each row refused with its row number and why.
struct MaterialImportResult
{
    struct Refusal
    {
        int row = 0; // as the spreadsheet program numbers it
        QString reason;
    };
    int added = 0;
    QList<Refusal> refused;
    QStringList ignoredTitles; // titles of columns that are not imported
    bool cancelled = false;    // nothing was stored
    QString error;             // the sheet has no title row or cannot be read; nothing was stored
};

// Where an import is, as its progress shows it.
struct MaterialImportProgress
{
    int rows = 0;    // data rows read and checked so far
    qint64 done = 0; // how far through the sheet, of total (SheetRows::done() and total())
    qint64 total = 0;
    bool storing = false; // every row is read and checked; the materials are being stored
};

// What a line (of a purchase or of an order) takes from a material.
struct FoundMaterial
{
    QString code;
    QString name;
    QString model;
    QString category;
    QString unit;
    QString origin;
    QVariant price; // 进价
};

// Materials (sp): the list every material search reads (the material window, the purchase
// picker, the barcode labels), the quick add of a scanned code, pictures and deletion.
class MaterialStore
{
public:
    explicit MaterialStore(Database &db) : m_db(db) {}

    // The list in the order of its running number; the find box "locedit" narrows it by code
    // (or barcode), name, category, 规格型号, unit, pinyin and wubi code.
    static ListQuery materialsQuery();
    // One material as an editable row, by its 编号; no row for a null one.
    static TableRows materialRows(const QVariant &id);

    // A scanned or typed code: a new material with that code, or nothing when the text is
    // part of any material's code, name, pinyin or wubi code already (a scanner must not
    // add a second row for a known item). Returns the new 编号, or a null QVariant.
    QVariant quickAdd(const QString &code);
    // Whether the text is part of any material's code, name, pinyin or wubi code.
    bool matchesExisting(const QString &text);
    // The materials a typed or scanned text stands for, at most `limit` of them (two tell
    // "several" from "one"), by running number: the material of exactly that code (a scanned
    // barcode is that material even where it is part of longer codes), else those whose code,
    // name, pinyin or wubi code contains it. Blanks around the text are no part of it.
    QList<FoundMaterial> find(const QString &text, int limit = 2);
    // The codes that more than one material holds, in code order, which only a database from
    // before codes were unique can have: the window names them for the user to correct. Once
    // none is left, the database is made to hold codes unique itself.
    QStringList sharedCodes();
    void remove(const QVariant &id);

    // The picture stored in the row, empty when none.
    QByteArray picture(const QVariant &id);
    // Stores a picture; an empty one removes it.
    void setPicture(const QVariant &id, const QByteArray &image);

    // Whether a purchase document already holds a stored line of this material: the picker
    // then leaves the line alone.
    bool purchaseHoldsMaterial(const QString &document, const QString &code);

    // Asked after every step of an import, and once more before the materials are stored;
    // false cancels it.
    using ImportProgress = std::function<bool(const MaterialImportProgress &)>;
    // Rows checked and set aside in one step of an import.
    static constexpr int kImportStepRows = 2000;
    void setImportStepRows(int rows) { m_stepRows = qMax(1, rows); }

    // Adds the materials of a sheet in the standard layout (MaterialImportLayout): every row
    // that passes, or none when the import is cancelled, the sheet cannot be read to its end
    // or a statement fails. A row is refused, with its reason, when its code or name is empty,
    // its code is a material's already or an earlier row's, a number column holds no number,
    // or a value does not fit its column. An empty 拼音码 is filled with the name's initials,
    // as when a material is added by hand.
    //
    // Only the columns of the layout are read. The rows that pass are set aside, a step at a
    // time, in a temporary table of this connection's own, which takes no lock that other
    // workstations wait for, which they never see, and which goes with the connection if the
    // program ends. At the end one short transaction stores them all into sp, refusing the
    // codes another workstation stored meanwhile.
    MaterialImportResult importRows(SheetRows &rows, const ImportProgress &progress = {});
    MaterialImportResult importSheet(const Sheet &sheet, const ImportProgress &progress = {});

private:
    Database &m_db;
    int m_stepRows = kImportStepRows;
};
