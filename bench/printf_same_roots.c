/* The printf loop a user would write to print the very same bytes as
 * `nthroots -r FORM -d 3 N 8 0`: the same header and labels, each component
 * through printf("%.3f") and then the program's notation (trailing zeros
 * and a bare separator dropped, zero parts and a unit imaginary part left
 * out, the sign column). printf rounds the exact binary value and the
 * program its 17-digit form, and libm's sine is not correctly rounded, so
 * the two can differ at a value within about 1e-16 of a tie; for these
 * roots no line does (throughput_run compares the bytes and says so). */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kDigits = 3 };

/* The general text of x at kDigits decimals in out; returns its length.
 * *zero and *negative tell what the shown value is. */
static int General(double x, char* out, int* zero, int* negative) {
  int len = snprintf(out, 40, "%.*f", kDigits, x);
  if (strchr(out, '.') != NULL) {
    while (out[len - 1] == '0') --len;
    if (out[len - 1] == '.') --len;
  }
  out[len] = '\0';
  *negative = out[0] == '-';
  *zero = strcmp(out + *negative, "0") == 0;
  if (*zero && *negative) {
    memmove(out, out + 1, (size_t)len);
    --len;
    *negative = 0;
  }
  return len;
}

int main(int argc, char** argv) {
  const int n = argc > 1 ? atoi(argv[1]) : 10000000;
  const int polar = argc > 2 && strcmp(argv[2], "polar") == 0;
  const double r = 8.0, t = 0.0, pi = 3.141592653589793;
  const double rho = exp(log(r) * (1.0 / n));
  static char buffer[1 << 16];
  setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  printf("Calculation of %dth roots of Z =  8\n\n", n);
  char a_text[48], b_text[48];
  int a_zero, a_negative, b_zero, b_negative;
  General(rho, a_text, &a_zero, &a_negative);
  for (int k = 1; k <= n; ++k) {
    const char* pad = n >= 10 && k < 10 ? " " : "";
    const double theta = ((2.0 / n) * (k - 1)) * pi + t / n;
    if (polar) {
      printf("Root %d: %s %s[cos(%.3f) + sin(%.3f)i]\n", k, pad, a_text, theta, theta);
      continue;
    }
    General(cos(theta) * rho, a_text, &a_zero, &a_negative);
    General(sin(theta) * rho, b_text, &b_zero, &b_negative);
    const char* b_magnitude = b_text + b_negative;
    const int b_unit = strcmp(b_magnitude, "1") == 0;
    printf("Root %d: %s%s", k, pad, a_negative ? "" : " ");
    if (a_zero && b_zero) {
      fputs("0\n", stdout);
    } else if (b_zero) {
      printf("%s\n", a_text);
    } else if (a_zero) {
      printf("%s%si\n", b_negative ? "-" : "", b_unit ? "" : b_magnitude);
    } else {
      printf("%s %s %si\n", a_text, b_negative ? "-" : "+", b_unit ? "" : b_magnitude);
    }
  }
  return 0;
}
