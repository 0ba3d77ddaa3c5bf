#pragma once

#include "list/listquery.h"

#include <QStringList>

#include <functional>

class Database;

// Settles receipts (ywsk) against the orders (shd) of the same customer that owe (voided and
// paid orders owe nothing). A customer's open orders, by order number, are paired with its open receipts, by
// date, in lock step: the first order with the first receipt, the second with the second; each pair moves the
// smaller open amount. What is left over on either side waits for the next run. Every amount
// is compared and moved in whole cents; a missing amount counts as 0.
class WriteOffStore
{
public:
    explicit WriteOffStore(Database &db) : m_db(db) {}

    // The customers with an order that owes a cent or more, as a list and as a statement.
    static ListQuery customersQuery();
    static ListStatement openCustomers();
    static ListStatement openOrders(const QString &customer);
    static ListStatement openReceipts(const QString &customer);

    QStringList openCustomerNames();

    struct Outcome
    {
        int customers = 0;      // customers gone through
        int pairs = 0;          // pairs settled
        bool moreToSettle = false; // another run would pair more
        bool cancelled = false;
    };

    // One customer's pairs, written in one transaction that holds the customer's open orders
    // and receipts (another workstation's run waits for it and then sees what it wrote). Each
    // pair is recorded (hxmx), so a receipt knows the orders its money went to.
    // Returns the pairs settled; `moreToSettle` is set when both sides still have open rows.
    int settleCustomer(const QString &customer, bool *moreToSettle = nullptr);
    // Every customer of openCustomerNames(), in order; `progress` hears after each customer
    // and returns false to stop there (what was settled stays settled).
    Outcome settleAll(const std::function<bool(int done, int total)> &progress = {});

    // The orders a receipt's money went to, by number.
    QStringList ordersPaidBy(const QVariant &receipt);

private:
    void recordPair(const QString &orderNumber, const QVariant &receipt, qint64 cents);

    Database &m_db;
};
