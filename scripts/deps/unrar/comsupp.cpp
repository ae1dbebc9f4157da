// MinGW has no comsupp library. UnRAR's Windows version check builds _bstr_t values from narrow
// strings, which needs this one conversion.
#include <comutil.h>

namespace _com_util {

BSTR WINAPI ConvertStringToBSTR(const char* text)
{
  if (text == nullptr)
    return nullptr;
  int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0)
    return nullptr;
  BSTR result = SysAllocStringLen(nullptr, length - 1);
  if (result != nullptr)
    MultiByteToWideChar(CP_ACP, 0, text, -1, result, length);
  return result;
}

}  // namespace _com_util
