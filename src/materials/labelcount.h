#pragma once

#include <QString>

#include <optional>

// The barcode label sheet holds this many label slots.
constexpr int kLabelSlots = 60;

// How many label slots a typed count fills: 1 to 60 (more than 60 fills the sheet); nullopt
// for text that is no whole number, and for a count below 1.
std::optional<int> labelSlots(const QString &typed);

// Whether a code is a valid EAN-13 (13 digits whose last is the check digit of the others):
// such a code prints as EAN-13, any other as Code 128.
bool isEan13(const QString &code);
