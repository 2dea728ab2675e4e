^form vis_combined
^reformat fold
^global HCURBRP
0.00000000
^global HCURBFP
0.00000000
^global HCURBRW
0
^global HCURBFW
0
^global HCURBTOT
0
^global HLINUNIT
mm
^global HENGINER
CAE vehicle dynamics                                                            
^global VEHMAKE
Vosk
^global HTESTDAT
2020-02-24                                                                      
^global VEHNUM
CAE_Tag
^field VEHNUM
CAE_Tag
^field VEHMODEL
Sample pickup 5.3                                                               
^field HTESTDAT
2020-02-24                                                                      
^field VEHMAKE
Vosk
^field HENGINER
CAE vehicle dynamics                                                            
^field STGRTYPE
recirculating ball                                                              
^field FSUSPTYP
short-long arm                                                                  
^field RSUSPTYP
leaf spring                                                                     
^field HLINUNIT
mm
^field HFTRACK
 1727.20
^field HRTRACK
 1714.50
^field HWHLBASE
 3568.70
^field HIPPNT
H-point per design sheet                                                        
^field AVGSTRRAT
17.5                                                                            
^field HWTUNITS
Lbs
^field HTESTLF
 1432.00
^field HTESTRF
 1428.00
^field HTESTLR
 1172.00
^field HTESTRR
 1168.00
^field HCURBTOT
0
^field HCURBFW
0
^field HCURBRW
0
^field HCURBFP
0.00000000
^field HCURBRP
0.00000000
^field HTESTTOT
 5200.00
^field HTESTFW
 2860.00
^field HTESTRW
 2340.00
^field HTESTFP
55.00
^field HTESTRP
45.00
^field CONFIGDESC
Curb weight plus payload                                                        
^field VEHDESC
PICKUP-53                                                                       
^field VEHCONFI
^field DTCONF
^field DTCONF
^page 2
^field VEHNUM
CAE_Tag
^field HTESTDAT
2020-02-24                                                                      
^field VEHMAKE
Vosk
^field HENGINER
CAE vehicle dynamics                                                            
^field STWHLTYP
CAE
^field VYTYP
CAE
^field HLINUNIT
mm
^field LFPOTWC
wheel centre, left front                                                        
^field RFPOTWC
wheel centre, right front                                                       
^field LRPOTWC
wheel centre, left rear                                                         
^field RRPOTWC
wheel centre, right rear                                                        
^field CONFIGDESC
Curb weight plus payload                                                        
^field VEHDESC
PICKUP-53                                                                       
^field VEHMODEL
Sample pickup 5.3                                                               
^page 3
^field VEHNUM
CAE_Tag
^field HTESTDAT
2020-02-24                                                                      
^field VEHMAKE
Vosk
^field HENGINER
CAE vehicle dynamics                                                            
^field HLINUNIT
mm
^field PLATFAX
rig platform                                                                    
^field FVXFAX
front axle fixture                                                              
^field LFHFAX
LF hub fixture                                                                  
^field LFHWC
LF hub to wheel centre                                                          
^field LRHFAX
LR hub fixture                                                                  
^field LRHWC
LR hub to wheel centre                                                          
^field RFHFAX
RF hub fixture                                                                  
^field RFHWC
RF hub to wheel centre                                                          
^field RRHFAX
RR hub fixture                                                                  
^field RRHWC
RR hub to wheel centre                                                          
^field RVXFAX
rear axle fixture                                                               
^field FVXVC
front axle, vehicle coordinates                                                 
^field RVXVC
rear axle, vehicle coordinates                                                  
^field VEHMODEL
Sample pickup 5.3                                                               
^field VEHYEAR
^field HTONUM
^field VEHPROTO
^field HTECH
^field VEHPROG
^field VEHVIN
^field CONFIGDESC
Curb weight plus payload                                                        
^field VEHDESC
PICKUP-53                                                                       
^field VEHCLASS
^field VEHCONFI
^field OTHR
^field OTHRNAME
^field CHFAX
0
^field CHVC
0
^field HREQUEST
^field HTESTLOC
^page 5
^field VEHNUM
CAE_Tag
^field HTESTDAT
2020-02-24                                                                      
^field VEHMAKE
Vosk
^field HENGINER
CAE vehicle dynamics                                                            
^field HLINUNIT
mm
^field CONFIGDESC
Curb weight plus payload                                                        
^field VEHDESC
PICKUP-53                                                                       
^field VEHMODEL
Sample pickup 5.3                                                               
^field LFTOECB
^field LFCAMCB
^field LFCASCB
^field LFKPICB
^field RFTOECB
^field RFCAMCB
^field RFCASCB
^field RFKPICB
^field LRTOECB
^field LRCAMCB
^field RRTOECB
^field RRCAMCB
^field LFTOETST
 0.0600
^field LFCAMTST
 0.2500
^field LFCASTST
 5.1500
^field LFKPITST
11.4000
^field RFTOETST
 0.0600
^field RFCAMTST
 0.3500
^field RFCASTST
 5.2500
^field RFKPITST
11.6000
^field LRTOETST
 0.0000
^field LRCAMTST
 0.0000
^field RRTOETST
 0.0000
^field RRCAMTST
 0.0000
^field LFSLRTEST
400.812
^field RFSLRTEST
401.828
^field LRSLRTEST
404.114
^field RRSLRTEST
403.606
^field HFTRACK
^field HRTRACK
^field AVGTRACKOP
^field LWBASEOP
^field RWBASEOP
^field HWHLBASE
^field FTRACKRIG
 1727.20
^field RTRACKRIG
 1714.50
^field AVGTRACKRIG
 1720.85
^field LWBASERIG
 3571.24
^field RWBASERIG
 3566.16
^field AVGWBRIG
 3568.70
^field LFSWL
^field LFWPTO
^field LFFCX
^field LFFCY
^field LFFCZ
^field RFSWL
^field RFWPTO
^field RFFCX
^field RFFCY
^field RFFCZ
^field LRWPTO
^field LRFCX
^field LRFCY
^field LRFCZ
^field RRWPTO
^field RRFCX
^field RRFCY
^field RRFCZ
