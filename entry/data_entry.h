#pragma once

// The guided entry and revision of the records: tag pass, temperature pass, day types,
// and the offer to save.
void EnterData();
