/*
 * Hands a ready-made message to std::runtime_error, so what() returns it unchanged.
 */
#include "VolgaError.h"

VolgaError::VolgaError(const std::string& message) : std::runtime_error(message) {}
