#pragma once

#include <string>

namespace ppiterm {

// The modes of a printer port as the Linux parport layer knows them
// (PARPORT_MODE_* in linux/parport.h; ppdev's PPGETMODES gives them, and
// /proc/sys/dev/parport/parportN/modes shows them as words).

// Whether the port does EPP in hardware (PARPORT_MODE_EPP). Without it ppdev
// falls back to a software emulation of EPP over the data, status and control
// registers, which a board that waits for the hardware's strobes never
// answers.
bool modesHaveEpp(unsigned int modes);

// The modes as the kernel's /proc file shows them: "PCSPP,TRISTATE,EPP".
std::string modesText(unsigned int modes);

// The /proc file that shows the modes of the port behind `device`
// (/dev/parport0: /proc/sys/dev/parport/parport0/modes; a device of another
// name: /proc/sys/dev/parport/*/modes).
std::string modesFile(const std::string& device);

// The operator's German message for an EPP cycle refused on a port without
// EPP: the cause (the firmware's mode of the printer port) and the fix.
std::string noEppText(const std::string& device, unsigned int modes);

}  // namespace ppiterm
