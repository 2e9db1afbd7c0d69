/* The baseline a user would write: the same roots printed with printf. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Computes the modulus all roots share once, then derives each root's angle from its index and
   prints it straight away, in polar or Cartesian form. */
int main(int argc, char** argv) {
  const int n = argc > 1 ? atoi(argv[1]) : 10000000;
  const int polar = argc > 2 && strcmp(argv[2], "polar") == 0;
  const double r = 8.0, t = 0.0, pi = 3.141592653589793;
  /* The n-th root through logarithms: n = 3 gives exp(2.079 / 3) = 2. */
  const double rho = exp(log(r) * (1.0 / n));
  for (int k = 1; k <= n; ++k) {
    /* Counting from k - 1 puts the first root at t / n; with n = 4, k = 2 gives pi / 2. */
    const double theta = ((2.0 / n) * (k - 1)) * pi + t / n;
    if (polar) {
      printf("Root %d: %.3f[cos(%.3f) + sin(%.3f)i]\n", k, rho, theta, theta);
    } else {
      printf("Root %d: %.3f + %.3fi\n", k, cos(theta) * rho, sin(theta) * rho);
    }
  }
  return 0;
}
