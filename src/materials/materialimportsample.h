#pragma once

#include <QString>

// The sample workbook of the standard material layout that the repository ships
// (docs/物料导入格式.xlsx): the title row and a few materials on the first sheet, what each
// column takes on a second sheet "说明". Written byte for byte the same every time, so the
// shipped file can be checked against it.
class MaterialImportSample
{
public:
    // False when the file could not be written.
    static bool write(const QString &path);
};
