#pragma once
// Everything a form needs: the form base, the controls, the grid, the prompter.
#include "Controls.h"
#include "FileLists.h"
#include "FlexGrid.h"
#include "Form.h"
#include "GridPage.h"
#include "Keys.h"
#include "MaskEdBox.h"
#include "PeriodRange.h"
#include "Prompter.h"
#include "TabControl.h"
#include "Units.h"
