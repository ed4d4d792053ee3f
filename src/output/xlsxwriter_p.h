#pragma once
// The Office Open XML writer behind makeSheetWriter(SheetFormat::Xlsx).
#include "output/excel.h"

std::unique_ptr<SheetWriter> makeXlsxWriter();
