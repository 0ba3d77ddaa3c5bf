#pragma once

// What the process sets for itself before anything else runs (the program and the tools that
// show its windows call it first thing in main).
void setUpProcess();
