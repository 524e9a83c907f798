#if 1
#ifdef q
mov a,#1
#else
mov a,#2
#endif
#endif
#ifsize w = -16
nop
#endif
#stop
xx
#start
reti
