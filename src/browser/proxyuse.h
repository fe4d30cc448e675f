#pragma once

#include "rules/proxysettings.h"

#include <initializer_list>

class TEmbeddedWB;

// The engine takes one proxy for the whole process: every control goes through `proxy` (or
// straight to the web when it is off), and each of `controls` answers the proxy with its
// credentials. A port past 65535 connects nowhere, as port 0 does. For the first setting, before
// any page: the engine rereads it lazily, so a later change goes through changeProxy().
void useProxy(const ProxyChoice& proxy, std::initializer_list<TEmbeddedWB*> controls);
