#include "DevService.h"

int main()
{
    return 0;
}
