// Export marker of the host library: what the module and the host program may call.
#pragma once

#define SONAVEL_API __attribute__((visibility("default")))
