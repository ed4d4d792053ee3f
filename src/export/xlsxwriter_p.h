#pragma once
// The Office Open XML writer behind makeSheetWriter(SheetFormat::Xlsx).
#include "export/excel.h"

std::unique_ptr<SheetWriter> makeXlsxWriter();
