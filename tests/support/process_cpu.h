// Processor time the whole process has used so far, in milliseconds.
// std::clock() would not do on Windows: its run time counts wall time there.
#pragma once

double ProcessCpuMs();
