/*
 * Gives CMsg's virtual destructor its defaulted out-of-line definition.
 */
#include "kit/Msg.h"

CMsg::~CMsg() = default;
